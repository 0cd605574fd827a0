// How the file operations tell devices apart and build the paths they hand to the
// file services: folder + name, the hard disk's mounted inner form, names fitted to
// memory cards, and the host's "\" separators.
#pragma once

enum class OpDevice { MemoryCard, CardImage, HardDisk, Partition, Mass, Host, Disc, Other };

OpDevice DeviceOfPath(const char* path);
// "mc" and "vmc" paths: the devices whose folders are saves.
bool IsCardPath(const char* path);
// The port of an "mc0:"/"mc1:" path (0 when the digit is missing).
int CardPortOf(const char* path);
// The part of a path after the device name, with a leading "/" ("mc0:/A/B" -> "/A/B").
void PathAfterDevice(const char* path, char* out);
// out = folder + name, hard-disk paths turned into the mounted "pfsN:" form, the name
// shortened to what the device holds (reserve as FitNameToDevice takes it).
void JoinOpPath(char* out, const char* folder, const char* name, int reserve = 0);
// The same path with "\" separators after the device name, as the host driver takes them.
void HostSeparators(char* path);

// The result of a memory-card request just queued (queued is what the call returned):
// sceMcResNoCard when it was not queued (no library or server), else what mcSync reports.
int CardRequestResult(int queued);
