#include "main/launch/play_disc.h"

#include <cstdio>

#include "main/config/settings.h"
#include "main/display/screen_template.h"
#include "main/display/ui_strings.h"
#include "main/launch/disc_check.h"
#include "main/launch/disc_probe_client.h"
#include "main/launch/launch_path.h"
#include "main/launch/launch_strings.h"
#include "main/launch/rom_programs.h"
#include "main/launch/system_cnf.h"
#include "main/platform/ee_debug.h"
#include "main/platform/libcdvd.h"
#include "main/startup/modules.h"

namespace {

void StartPs2Game() {
  std::snprintf(fullPath, sizeof fullPath, "%s", systemCnf.boot2);
  const int check = CheckElfHeader(fullPath);
  if (check > 0) {
    StartProgram(fullPath, partition);
  } else if (check == 0) {
    std::snprintf(statusMessage, sizeof statusMessage, "%s %s.", fullPath, UiString(kUiIsNotFound));
  } else {
    std::snprintf(statusMessage, sizeof statusMessage, "%s: %s.", UiString(kUiNotAnElf), fullPath);
  }
}

// A video DVD: an ESR disc starts the ESR program, any other the DVD player.
void StartVideoDvd() {
  LoadDiscProbeModule();
  const int esr = CheckEsrDisc();
  EeDebugPrintf("Check_ESR_Disc => %d\n", esr);
  if (esr <= 0) {
    StartDvdPlayer();
    return;
  }
  const Settings& s = CurrentSettings();
  static char esrProgram[kPathSize];
  std::snprintf(esrProgram, sizeof esrProgram, "%s",
                s.LK_Set[kKeyEsr] && s.LK_Path[kKeyEsr][0] != '\0' ? s.LK_Path[kKeyEsr]
                                                                   : "mc:/BOOT/ESR.ELF");
  LaunchPath(esrProgram);
}

}  // namespace

void PlayDisc() {
  // The ESR program is a launch path of its own; one naming this command again would
  // start the disc over and over. The inner start is refused as a disc that cannot start.
  static bool playing = false;
  if (playing) {
    std::snprintf(statusMessage, sizeof statusMessage, "%s => %s CDVD 0x%02X", UiString(kUiPs2Disc),
                  UiString(kUiFailed), rawType & 0xFF);
    return;
  }
  struct Playing {
    Playing() { playing = true; }
    ~Playing() { playing = false; }
  } guard;
  ShowMessage(UiString(kUiReadingSystemCnf));
  partition[0] = '\0';
  const int kind = ReadSystemCnf();
  if (kind == kDiscKindPs2) {
    StartPs2Game();
    return;
  }
  if (kind == kDiscKindPs1) {
    StartPs1Driver(systemCnf.boot, systemCnf.version);
    return;
  }
  CheckDiscType();
  if (rawType == SCECdDVDV) {
    StartVideoDvd();
  } else if (rawType == SCECdCDDA) {
    std::snprintf(statusMessage, sizeof statusMessage, "CDDA %s", UiString(kUiFailed));
  } else {
    std::snprintf(statusMessage, sizeof statusMessage, "%s => %s CDVD 0x%02X", UiString(kUiPs2Disc),
                  UiString(kUiFailed), rawType & 0xFF);
  }
}
