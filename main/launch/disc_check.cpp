#include "main/launch/disc_check.h"

#include "main/launch/disc_probe_client.h"
#include "main/launch/disc_types.h"
#include "main/platform/ee_debug.h"
#include "main/platform/libcdvd.h"
#include "main/startup/modules.h"

int rawType = -1;
int previousRawType = -1;
int shownType = -1;

int CheckDiscType() {
  if (!moduleFlags.cdvd) LoadCdvdModule();
  const int type = sceCdGetDiskType();
  rawType = type < 0 ? SCECdINoD : type;  // a request that could not be sent: no disc
  return DiscTypeRecognised(rawType) ? 1 : 0;
}

int CheckDisc() {
  previousRawType = rawType;
  const int recognised = CheckDiscType();
  // One notion of the inserted disc for every caller (main menu, browser): the shown
  // type, with its ESR result, lasts until the drive's answer changes, and a disc is
  // probed once per insertion.
  if (rawType != previousRawType) {
    shownType = rawType;
    if (recognised && (rawType == SCECdDVDV || rawType == SCECdPS2DVD)) {
      LoadDiscProbeModule();
      const int esr = CheckEsrDisc();
      EeDebugPrintf("Check_ESR_Disc => %d\n", esr);
      if (esr > 0) shownType = rawType == SCECdPS2DVD ? kDiscEsrOn : kDiscEsrOff;
    }
  }
  if (recognised) CDVD_Stop();
  return shownType;
}
