// The EE's disc library and the disc file driver's client.
#pragma once

constexpr int SCECdINoD = 0;  // no disc

int sceCdInit(int mode);
int sceCdDiskReady(int mode);  // 2 when ready, 6 when busy
int sceCdGetDiskType();
// Disc file driver client.
int CDVD_Init();
void CDVD_FlushCache();
