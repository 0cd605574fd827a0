// Until the disc drive is modelled: the drive reports no disc.
#include "main/platform/libcdvd.h"

int sceCdInit(int) { return 1; }
int sceCdDiskReady(int) { return 2; }
int sceCdGetDiskType() { return SCECdINoD; }
int CDVD_Init() { return 0; }
void CDVD_FlushCache() {}
