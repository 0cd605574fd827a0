#include "main/startup/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/device_listers.h"
#include "main/config/config_file.h"
#include "main/config/ip_config.h"
#include "main/display/ui_strings.h"
#include "main/platform/fileio.h"
#include "main/platform/libmc.h"
#include "main/platform/sifrpc.h"
#include "main/startup/modules.h"
#include "main/startup/startup_hooks.h"

int keptArgc = 0;
char* keptArgv[kKeptArguments];
char boot_path[kPathSize];
char romVersion[17];
int tvMode = 1;

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void DeriveLaunchDirectory(const char* argument0) {
  KestrelDir[0] = '\0';
  boot_path[0] = '\0';
  if (argument0 == nullptr) return;
  std::snprintf(KestrelDir, kPathSize, "%s", argument0);
  if (StartsWith(KestrelDir, "mass")) {
    if (StartsWith(KestrelDir, "mass0:\\")) {
      char rewritten[kPathSize];
      // "mass0:\" is seven characters long, so "mass0:\APPS\X.ELF" becomes "mass:APPS/X.ELF".
      std::snprintf(rewritten, sizeof rewritten, "mass:%s", KestrelDir + 7);
      for (char* at = rewritten; *at != '\0'; ++at)
        if (*at == '\\') *at = '/';
      std::snprintf(KestrelDir, kPathSize, "%s", rewritten);
    } else {
      // The program was read through USB drivers that are already running; the flags keep the
      // loaders from starting them twice.
      moduleFlags.usbHost = true;
      moduleFlags.usbMass = true;
    }
  }
  std::snprintf(boot_path, kPathSize, "%s", KestrelDir);
  if (StartsWith(KestrelDir, "host") && !moduleFlags.fakehost) {
    moduleFlags.netAdapter = true;
    moduleFlags.hostDriver = true;
  }
  char* cut = std::strrchr(KestrelDir, '/');
  // The fallbacks handle "cdrom0:\KST.ELF;1", cut to "cdrom0:\", and "host:KST.ELF", cut to
  // "host:". A name with no separator stays whole.
  if (cut == nullptr) cut = std::strrchr(KestrelDir, '\\');
  if (cut == nullptr) cut = std::strrchr(KestrelDir, ':');
  if (cut != nullptr) cut[1] = '\0';
}

void ReadRomVersion() {
  // Clearing all 17 bytes keeps the text terminated after a 16-byte read, and a failed open counts
  // as not PAL.
  std::memset(romVersion, 0, sizeof romVersion);
  const int fd = fioOpen("rom0:ROMVER", FIO_O_RDONLY);
  if (fd >= 0) {
    fioRead(fd, romVersion, 16);
    fioClose(fd);
  }
  const bool pal = romVersion[4] == 'E';
  defaultScreenX = pal ? 652 : 632;
  defaultScreenY = pal ? 72 : 50;
}

int DecideTvMode(int settingTvMode) {
  if (settingTvMode == 1 || settingTvMode == 2) return settingTvMode;
  return romVersion[4] == 'E' ? 2 : 1;
}

void KestrelStartup(int argc, char** argv) {
  keptArgc = argc;
  for (int i = 0; i < kKeptArguments; ++i) keptArgv[i] = i < argc ? argv[i] : nullptr;

  SifInitRpc(0);
  DetectResidentModules();
  LoadRomModules();
  mcInit(MC_TYPE_MC);
  ResetDevHandles();
  ResetUiStrings();

  // Must follow DetectResidentModules, which sets the fakehost flag read here.
  DeriveLaunchDirectory(argc > 0 ? argv[0] : nullptr);
  ReadRomVersion();

  std::snprintf(cnfFileName, kPathSize, "KESTREL.CNF");
  const bool configLoaded = ReadConfigFile(statusMessage, cnfFileName) == 0;
  const char* lead = UiString(configLoaded ? 46 : 45);
  // Keeps only the part behind the lead text, so the message can be rebuilt below once the display
  // start has set the language.
  const std::string tail =
      std::strncmp(statusMessage, lead, std::strlen(lead)) == 0 ? statusMessage + std::strlen(lead)
                                                                 : statusMessage;

  const Settings& settings = CurrentSettings();
  tvMode = DecideTvMode(settings.TV_mode);
  cnfCount = settings.Menu_Pages < 1 ? 1 : settings.Menu_Pages;  // at least the one page
  SetSwapKeys(settings.GUI_Swap_Keys != 0);

  if (settings.Init_Reset_IOP) {
    ResetIop();
    // ResetIop cleared the flags set from the launch path, so the driver serving that directory is
    // loaded again.
    if (StartsWith(KestrelDir, "mass")) {
      ApplyLoaderPatches();
      LoadUsbMassModules();
    } else if (StartsWith(KestrelDir, "host:")) {
      ReadIpConfig();
      ApplyLoaderPatches();
      ProbeHost();
    }
  }
  ReadIpConfig();
  ApplyLoaderPatches();
  if (settings.Init_CDVD_Check) LoadCdvdModule();

  StartInputForStartup();
  ArmStartupTimers();
  StartupDisplay(tvMode);

  std::snprintf(statusMessage, sizeof statusMessage, "%s%s", UiString(configLoaded ? 46 : 45),
                tail.c_str());
  ApplyConfigLocation();
}

int KestrelMain(int argc, char** argv) {
  KestrelStartup(argc, argv);
  return RunMainLoop();
}
