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
  shownType = rawType;
  if (recognised) {
    // ESR discs pass for video or game DVDs; the probe runs only when the drive's
    // answer changes, so a disc is probed once per insertion.
    if (rawType != previousRawType && (rawType == SCECdDVDV || rawType == SCECdPS2DVD)) {
      LoadDiscProbeModule();
      const int esr = CheckEsrDisc();
      EeDebugPrintf("Check_ESR_Disc => %d\n", esr);
      if (esr > 0) shownType = rawType == SCECdPS2DVD ? kDiscEsrOn : kDiscEsrOff;
    }
    CDVD_Stop();
  }
  return shownType;
}
