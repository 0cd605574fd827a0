/*
 * Starts the console's own players by handing a program name and argument list to LoadExecPS2.
 * Both starters build their arguments in static storage, then call PrepareForLaunch, then make the
 * call; if it returns, the start has failed, and they leave a message and take up the menu again.
 * For a DVD, a player on a memory card is preferred to the one in ROM.
 */
#include "main/launch/rom_programs.h"

#include <cstdio>
#include <cstring>

#include "main/launch/kst_path.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"
#include "main/launch/disc_check.h"
#include "main/launch/launch_strings.h"
#include "main/launch/prepare_for_launch.h"
#include "main/platform/kernel.h"
#include "main/platform/sifrpc.h"
#include "main/startup/startup.h"

namespace {

void Failed(const char* what) {
  std::snprintf(statusMessage, sizeof statusMessage, "%s %s", what, UiString(kUiFailed));
}

}  // namespace

// Tries the driver with each letter, then without one: at index 8 the zero character ends the name
// at rom1:EROMDRV. Callers must tell 0, loaded without a letter, from -1, nothing loaded.
int FindDvdRegionLetter() {
  static const char kLetters[] = "ACEJMORU";
  for (int i = 0; i <= 8; ++i) {
    char module[32];
    std::snprintf(module, sizeof module, "rom1:EROMDRV%c", i < 8 ? kLetters[i] : '\0');
    if (SifLoadModuleEncrypted(module, 0, nullptr) >= 0) return i < 8 ? kLetters[i] : '\0';
  }
  return -1;
}

// Index 14 is the final A of DVDPLA, so E gives DVDPLE. With no letter, PLA at index 12 becomes
// ELF.
void BuildRomPlayerArguments(int letter, char arguments[3][32]) {
  std::snprintf(arguments[0], 32, "-k rom1:EROMDRV%c", letter > 0 ? letter : '\0');
  std::snprintf(arguments[1], 32, "-m erom0:UDFIO");
  std::snprintf(arguments[2], 32, "-x erom0:DVDPLA");
  if (letter > 0)
    arguments[2][14] = static_cast<char>(letter);
  else
    std::memcpy(arguments[2] + 12, "ELF", 3);  // -x erom0:DVDELF
}

void StartDvdPlayer() {
  if (SifLoadModule("rom0:ADDDRV", 0, nullptr) < 0) {
    Failed("DVD-Video");
    return;
  }
  const int letter = FindDvdRegionLetter();
  char romArguments[3][32];
  BuildRomPlayerArguments(letter, romArguments);

  // A player on a memory card, in the folder of the console's region.
  char player[64] = "mc0:/BREXEC-DVDPLAYER/dvdplayer.elf";
  // Index 6 is the R of BREXEC: region A gives BAEXEC. A shorter romVersion leaves the R.
  if (std::strlen(romVersion) > 4) player[6] = romVersion[4];
  bool onCard = FileOpens(player);
  if (!onCard) {
    player[2] = '1';
    onCard = FileOpens(player);
  }

  static char texts[4][80];
  char* argv[4];
  const char* program = nullptr;
  int argc = 0;
  if (onCard) {
    std::snprintf(texts[0], sizeof texts[0], "-m rom0:SIO2MAN");
    std::snprintf(texts[1], sizeof texts[1], "-m rom0:MCMAN");
    std::snprintf(texts[2], sizeof texts[2], "-m rom0:MCSERV");
    std::snprintf(texts[3], sizeof texts[3], "-x %s", player);
    program = "moduleload";
    argc = 4;
  } else if (letter >= 0) {
    for (int i = 0; i < 3; ++i) std::snprintf(texts[i], sizeof texts[i], "%s", romArguments[i]);
    program = "moduleload2 rom1:UDNL rom1:DVDCNF";
    argc = 3;
  } else {
    std::snprintf(statusMessage, sizeof statusMessage, "%s => %s CDVD 0x%02X", UiString(kUiPs2Disc),
                  UiString(kUiFailed), rawType & 0xFF);
    return;
  }
  for (int i = 0; i < argc; ++i) argv[i] = texts[i];
  PrepareForLaunch();
  LoadExecPS2(program, argc, argv);
  // Written before the resume, which preserves statusMessage.
  Failed("DVD-Video");
  ResumeAfterFailedStart();
}

void StartPs1Driver(const char* bootPath, const char* versionText) {
  static char boot[kPathSize];
  static char version[16];
  std::snprintf(boot, sizeof boot, "%s", bootPath);
  std::snprintf(version, sizeof version, "%s", versionText);
  char* argv[2] = {boot, version};
  PrepareForLaunch();
  LoadExecPS2("rom0:PS1DRV", 2, argv);
  Failed("PS1DRV");
  ResumeAfterFailedStart();
}
