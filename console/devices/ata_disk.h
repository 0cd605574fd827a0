// The ATA stand-in: disk units backed by raw disk-image files (sparse on the host). Unit 0
// is the console's internal disk, the image named in the console settings; a unit without
// an image is "not connected". Tests and host tools attach images of their own and can
// make the disk fail at a chosen sector write, as a power loss would.
#pragma once

#include <cstdint>
#include <string>

#include "console/console_model.h"

// Attaches the console folder's disk image to unit 0. With createMissing a missing image
// of the default name is made first, unformatted and sparse, of settings.hddSizeBytes
// (true then); otherwise a missing image leaves the unit empty.
bool AtaPowerOn(const ConsoleSettings& settings, bool createMissing);
void AtaPowerOff();  // detaches every unit

// Creates (or truncates to) a sparse image of the given size; 0 or a negative code.
int AtaCreateImage(const std::string& path, uint64_t bytes);
// Attaches an existing image file to a unit (0 or 1); 0 or a negative code (-2 missing,
// -13 permission denied, -21 a folder, -16 in use). A read-only image fails every write.
// The image is locked for as long as it is attached (shared when read-only, exclusive
// otherwise), unless `lockImage` is false (a look at an image another program uses).
int AtaAttachImage(int unit, const std::string& path, bool readOnly = false, bool lockImage = true);
void AtaDetach(int unit);
std::string AtaImagePath(int unit);  // empty when nothing is attached

// Fault injection. The n-th sector write from now (1: the next one) fails, and so does
// every write after it, until AtaClearFault: the disk behaves as if the power went at
// that moment. With `torn`, the failing transfer still puts its first sector on disk.
void AtaFailWrite(int unit, uint64_t n, bool torn = false);
void AtaClearFault(int unit);
uint64_t AtaWriteCount(int unit);  // transfers written since the image was attached
// Whether a cache flush also makes the host sync the image to its own disk (on by
// default; tests that flush thousands of times turn it off).
void AtaSetHostSync(bool on);
// When set, every cache flush fails, as a host whose fdatasync reports an error would.
void AtaSetFlushFailing(bool failing);
// When set, sceAtaInit gives nothing, as an ATA driver that cannot start would.
void AtaSetDriverFailing(bool failing);

// Module entry of the ATA driver stand-in ("atad_driver").
int AtaDriverEntry(int argc, char** argv);
