// The disc drive in the model: an ISO 9660 image (read with libiso9660) in the drive,
// served as the console's own disc device cdrom0: and, once the disc file driver is
// started, as cdfs:. The drive's disc type follows from what the image holds (a
// SYSTEM.CNF with BOOT2: a PS2 disc, CD or DVD by size; with BOOT: a PS1 CD; a VIDEO_TS
// folder: a video DVD; none of these, or no image: no disc) unless the console folder's
// settings name a type. The disc can be swapped or ejected while the program runs; files
// open on a disc that was taken out fail from then on.
#pragma once

#include <cstdint>
#include <string>

// Puts the image at hostPath into the drive. type is "auto" or a type the drive knows (a
// number, or none, ps1cd, ps1cdda, ps2cd, ps2cdda, ps2dvd, audiocd, dvdvideo, unknown,
// illegal); a type given with no image (an empty path) stands for a disc without files,
// such as an audio CD. 0, or -1 when the type is not known (the disc goes in with its
// derived type then).
int DiscInsert(const std::string& hostPath, const std::string& type = "auto");
// Swaps the disc as a user would: the tray opens at once (the drive reports no disc), the
// new disc goes in a moment later and the drive reports "detecting" while it reads it,
// then its type. An empty path with type "auto" leaves the drive empty.
int DiscSwap(const std::string& hostPath, const std::string& type = "auto");
void DiscEject();
// The type the drive reports now.
int DiscCurrentType();
// Reads count sectors of 2048 bytes from sector lsn; 0, or -1 when there is no disc or
// the sectors lie outside it.
int DiscReadSectors(uint32_t lsn, uint32_t count, void* buffer);
// A type text of the settings as a type code, or -1.
int ParseDiscType(const std::string& text);

// Registers cdrom0: (part of every IOP boot).
void RegisterDiscDevice();
// Module "CDVD Filedriver": registers cdfs:.
int CdvdFileDriverStart(int argc, char** argv);
