// The EE's disc library and the disc file driver's client.
#pragma once

#include <cstdint>

// Disc types the drive reports (sceCdGetDiskType).
constexpr int SCECdINoD = 0;           // no disc
constexpr int SCECdDETCT = 1;          // detecting
constexpr int SCECdDETCTCD = 2;        // detecting a CD
constexpr int SCECdDETCTDVDS = 3;      // detecting a single-layer DVD
constexpr int SCECdDETCTDVDD = 4;      // detecting a dual-layer DVD
constexpr int SCECdUNKNOWN = 5;        // unknown disc
constexpr int SCECdPSCD = 16;          // PS1 game CD
constexpr int SCECdPSCDDA = 17;        // PS1 game CD with audio tracks
constexpr int SCECdPS2CD = 18;         // PS2 game CD
constexpr int SCECdPS2CDDA = 19;       // PS2 game CD with audio tracks
constexpr int SCECdPS2DVD = 20;        // PS2 game DVD
constexpr int SCECdCDDA = 253;         // audio CD
constexpr int SCECdDVDV = 254;         // video DVD
constexpr int SCECdIllegalMedia = 255; // illegal medium

// Results of sceCdDiskReady.
constexpr int SCECdComplete = 2;
constexpr int SCECdNotReady = 6;

int sceCdInit(int mode);
int sceCdDiskReady(int mode);  // SCECdComplete when ready, SCECdNotReady when busy
int sceCdGetDiskType();        // one of the types above
// Disc file driver client.
int CDVD_Init();
void CDVD_FlushCache();
// One record of the directory service: location, size, flags (bit 1: folder) and name.
struct TocEntry {
  uint32_t fileLBA;
  uint32_t fileSize;
  uint8_t fileProperties;
  uint8_t padding1[3];
  char filename[128 + 1];
  uint8_t padding2[3];
};
static_assert(sizeof(TocEntry) == 144);
constexpr int CDVD_GET_FILES_ONLY = 1;
constexpr int CDVD_GET_DIRS_ONLY = 2;
constexpr int CDVD_GET_FILES_AND_DIRS = 3;
// Lists the disc folder pathname (files, folders or both by inc_dirs; extensions, when
// not null, keeps files with one of these ";"-separated extensions) into at most
// req_entries records; the number of records, or -1 when the folder is not there.
// new_pathname, when not null, receives the folder's path.
int CDVD_GetDir(const char* pathname, const char* extensions, int inc_dirs, TocEntry tocEntry[],
                unsigned int req_entries, char* new_pathname);
// Stops the disc spinning.
int CDVD_Stop();
