#include "main/startup/modules.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "main/browser/device_io/device_io.h"
#include "main/config/ip_config.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"
#include "main/hddman/game_info_client.h"
#include "main/launch/disc_probe_client.h"
#include "main/launch/kst_path.h"
#include "main/platform/ee_debug.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/kernel.h"
#include "main/platform/libcdvd.h"
#include "main/platform/libkbd.h"
#include "main/platform/libmc.h"
#include "main/platform/poweroff.h"
#include "main/platform/sifrpc.h"

ModuleFlags moduleFlags{};
int usbMassUnits = 10;
// ResetIop leaves this value alone, and LoadUsbMassModules derives usbMassUnits from it even when
// it skips the start.
int lastMassDriverStart = 0;

namespace {

// Argument blocks: consecutive NUL-terminated texts.
constexpr char kHddArguments[] = "-o\0" "4\0" "-n\0" "20";  // 11 bytes with the last NUL
constexpr char kPfsArguments[] = "-m\0" "4\0" "-o\0" "10\0" "-n\0" "40";  // 17 bytes
constexpr char kHarborArguments[] = "-anonymous";  // 10 bytes, passed without its NUL


// Neither the return value nor the module's own result is passed on, so callers cannot tell a
// failed start from a good one.
void StartImage(const BuiltinModuleImage& image, unsigned int argLength = 0,
                const char* args = nullptr) {
  int result = 0;
  SifExecModuleBuffer(image.data, image.size, argLength, args, &result);
}

// Loads a fixed image unless its flag says it is there, then sets the flag whatever the
// start gave: a module that fails is not retried.
void EnsureImage(bool& flag, const BuiltinModuleImage& image, unsigned int argLength = 0,
                 const char* args = nullptr) {
  if (flag) return;
  StartImage(image, argLength, args);
  flag = true;
}

void PowerButtonPressed(void*) { poweroffShutdown(); }

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Unlike EnsureImage, this sets the flag only when a file or the built-in image started, so a
// failed start is tried again on the next call.
void LoadUsbHostDriver() {
  if (moduleFlags.usbHost) return;
  if (LoadModuleFileOrBuiltin(CurrentSettings().USBD_FILE, usbHostImage) != 0)
    moduleFlags.usbHost = true;
}

// Gives attached USB devices time to register before they are listed.
void WaitForUsbDevices() {
  // The volatile counter keeps the compiler from dropping a loop that has no other effect. It
  // makes 3 * 16777216 = 50331648 passes, so the length of the wait depends on the processor's
  // speed.
  for (volatile unsigned int i = 0; i < 3u * 16777216u;) {
    i = i + 1;
  }
}

}  // namespace

void DetectResidentModules() {
  const struct {
    const char* name;
    bool* flag;
  } names[] = {
      {"sio2man", &moduleFlags.sio2man},
      {"mcman", &moduleFlags.mcman},
      {"mcserv", &moduleFlags.mcserv},
      {"padman", &moduleFlags.padman},
      {"fakehost", &moduleFlags.fakehost},
      {"Poweroff_Handler", &moduleFlags.poweroffHandler},
      {"IOX/File_Manager", &moduleFlags.iomanx},
      {"IOX/File_Manager_Rpc", &moduleFlags.fileXioServer},
      {"dev9_driver", &moduleFlags.dev9},
      {"TCP/IP Stack", &moduleFlags.tcpip},
      {"atad_driver", &moduleFlags.atad},
      {"hdd_driver", &moduleFlags.hddDriver},
      {"pfs_driver", &moduleFlags.pfsDriver},
      {"PS2_TcpFileDriver", &moduleFlags.netFileServer},
  };
  // Each flag is written either way, so one left true from before a reset turns false when the
  // search gives a negative result.
  for (const auto& entry : names) *entry.flag = SifSearchModuleByName(entry.name) >= 0;
}

void LoadRomModules() {
  const struct {
    const char* path;
    bool* flag;
  } modules[] = {{"rom0:SIO2MAN", &moduleFlags.sio2man},
                 {"rom0:MCMAN", &moduleFlags.mcman},
                 {"rom0:MCSERV", &moduleFlags.mcserv},
                 {"rom0:PADMAN", &moduleFlags.padman}};
  // The order matters: the card and pad modules use SIO2MAN, and MCSERV serves requests through
  // MCMAN.
  for (const auto& module : modules) {
    if (*module.flag) continue;
    SifLoadModule(module.path, 0, nullptr);
    *module.flag = true;
  }
}

void ResetIop() {
  SifIopReset("rom0:UDNL rom0:EELOADCNF", 0);
  // The IOP is rebooting; no RPC call may be made until it reports that it is up.
  while (!SifIopSync()) {
  }
  // These client sides are still bound to servers that the reboot removed. They are shut down
  // before SifInitRpc opens a new connection, over which the later module loads run.
  fileXioExit();
  SifExitIopHeap();
  SifLoadFileExit();
  SifExitRpc();
  SifInitRpc(0);
  FlushCache(WRITEBACK_DCACHE);
  FlushCache(INVALIDATE_ICACHE);
  moduleFlags.loaderPatches = false;
  moduleFlags.hddModules = false;
  moduleFlags.netServices = false;
  moduleFlags.cdvd = false;
  moduleFlags.usbHost = false;
  moduleFlags.usbMass = false;
  moduleFlags.netAdapter = false;
  moduleFlags.hostDriver = false;
  moduleFlags.harbor = false;
  moduleFlags.usbKeyboard = false;
  // Detection has to come before the ROM loads, which skip every module whose flag is set.
  DetectResidentModules();
  LoadRomModules();
  // The card library's binding dates from before the reboot, so it is dropped and made again with
  // the MCSERV now running.
  mcReset();
  mcInit(MC_TYPE_MC);
}

void ApplyLoaderPatches() {
  if (moduleFlags.loaderPatches) return;
  // The first patch lets modules start from a memory buffer, which StartImage relies on; the
  // second lifts the limit on which devices modules load from. Both change IOP memory, so a reset
  // undoes them and ResetIop clears the flag.
  sbv_patch_enable_lmb();
  sbv_patch_disable_prefix_check();
  moduleFlags.loaderPatches = true;
}

void SetUpPowerOff() {
  if (!moduleFlags.powerOffSetUp) {
    EnsureImage(moduleFlags.poweroffHandler, poweroffImage);
    poweroffInit();
    poweroffSetCallback(PowerButtonPressed, nullptr);
    moduleFlags.powerOffSetUp = true;
  }
  // These stay outside the one-time block because powerOffSetUp survives ResetIop, while the flags
  // of these three are detected anew and may be false again. The file manager goes before the RPC
  // server built on it.
  EnsureImage(moduleFlags.iomanx, iomanxImage);
  EnsureImage(moduleFlags.fileXioServer, fileXioImage);
  EnsureImage(moduleFlags.dev9, dev9Image);
}

void LoadHddModules() {
  if (moduleFlags.hddModules) return;
  ShowModuleMessage(UiString(8));
  SetUpPowerOff();
  // From here each driver needs the one before it: the expansion interface, the ATA driver, the
  // partition driver, then the file system on a partition.
  EnsureImage(moduleFlags.dev9, dev9Image);
  EnsureImage(moduleFlags.atad, atadImage);
  // sizeof counts the closing NUL, so the last argument is terminated like the others: 3 + 2 + 3 +
  // 3 = 11 bytes.
  EnsureImage(moduleFlags.hddDriver, apadiskImage, sizeof kHddArguments, kHddArguments);
  EnsureImage(moduleFlags.pfsDriver, pfsImage, sizeof kPfsArguments, kPfsArguments);
  moduleFlags.hddModules = true;
}

bool HddModulesLoaded() { return moduleFlags.hddModules; }

void LoadNetworkStack() {
  EnsureImage(moduleFlags.dev9, dev9Image);
  // One flag covers both images: where the stack is already resident, smsutils is not started
  // either.
  if (!moduleFlags.tcpip) {
    StartImage(smsutilsImage);
    StartImage(tcpipImage);
    moduleFlags.tcpip = true;
  }
  // The adapter gets its addresses only at this start, so ReadIpConfig must have filled
  // ifConfigArgs before; a later change does not reach a running adapter.
  EnsureImage(moduleFlags.netAdapter, netAdapterImage, static_cast<unsigned>(ifConfigArgsLength),
              ifConfigArgs);
}

void LoadHostDriver() {
  SetUpPowerOff();
  LoadNetworkStack();
  EnsureImage(moduleFlags.hostDriver, hostDriverImage);
}

void LoadNetServices() {
  if (!moduleFlags.netServices) {
    LoadHddModules();
    LoadUsbMassModules();
    ShowModuleMessage(UiString(9));
    ReadIpConfig();
    LoadNetworkStack();
    EnsureImage(moduleFlags.netFileServer, netFileServerImage);
    LoadNetworkStack();
    EnsureImage(moduleFlags.harbor, harborImage, sizeof kHarborArguments - 1, kHarborArguments);
    moduleFlags.netServices = true;
  }
  // Done on every call, so asking again for loaded services still shows the network status.
  std::snprintf(statusMessage, sizeof statusMessage, "%s", netConfigText);
  ReloadGuiSkinAfterNetServices();
}

void LoadUsbMassModules() {
  // A driver file named on mass: itself is read through this very loader; the nested
  // call returns at once instead of recursing.
  static bool loading = false;
  if (loading) return;
  loading = true;
  LoadUsbHostDriver();
  // When the booting environment already runs the driver, usbMass is set and lastMassDriverStart
  // keeps its earlier value, 0 if no start was made.
  if (moduleFlags.usbHost && !moduleFlags.usbMass) {
    lastMassDriverStart = LoadModuleFileOrBuiltin(CurrentSettings().USBMASS_FILE, usbMassImage);
    if (lastMassDriverStart != 0) {
      WaitForUsbDevices();
      moduleFlags.usbMass = true;
    }
  }
  // Only the built-in driver (1) gives ten units. A driver from a file (2), a failed start or a
  // skipped first start (0) gives one.
  usbMassUnits = lastMassDriverStart == 1 ? 10 : 1;
  loading = false;
}

void LoadUsbKeyboardModule() {
  LoadUsbHostDriver();
  if (moduleFlags.usbHost && !moduleFlags.usbKeyboard) {
    if (LoadModuleFileOrBuiltin(CurrentSettings().USBKBD_FILE, usbKeyboardImage) != 0)
      moduleFlags.usbKeyboard = true;
  }
}

void LoadCdvdModule() {
  if (moduleFlags.cdvd) return;
  StartImage(cdvdImage);
  sceCdInit(0);
  CDVD_Init();
  moduleFlags.cdvd = true;
}

void LoadCardImageModule() {
  EnsureImage(moduleFlags.iomanx, iomanxImage);
  EnsureImage(moduleFlags.fileXioServer, fileXioImage);
  EnsureImage(moduleFlags.cardimg, cardimgImage);
}

void LoadGameInfoModule() {
  if (moduleFlags.gameinfo) return;
  ShowModuleMessage(UiString(7));
  StartImage(gameinfoImage);
  BindGameInfo();
  moduleFlags.gameinfo = true;
}

void LoadDiscProbeModule() {
  if (moduleFlags.discprobe) return;
  StartImage(discprobeImage);
  BindDiscProbe();
  moduleFlags.discprobe = true;
}

void startKbd() {
  EeDebugPrintf("Entering startKbd()\n");
  const Settings& settings = CurrentSettings();
  if (settings.USBKBD_USED == 0) return;
  LoadUsbKeyboardModule();
  PS2KbdInit();
  // Set before the key map is looked at, so a missing or unusable map still leaves the keyboard
  // marked as started.
  moduleFlags.keyboardStarted = true;
  if (settings.KBDMAP_FILE[0] == '\0') return;
  const int fd = fioOpen("usbkbd:dev", FIO_O_RDONLY);
  if (fd < 0) return;
  EeDebugPrintf("kbd_fd=%d; Loading Kbd map file \"%s\"\n", fd, settings.KBDMAP_FILE);
  int size = 0;
  unsigned char* maps = LoadFileToBuffer(settings.KBDMAP_FILE, &size);
  // The size must match exactly: 768 bytes for the first three maps plus three tables of 256 make
  // 1536. Any other size leaves the driver's own maps in place.
  if (maps != nullptr && size == 1536) {
    fioIoctl(fd, 4, maps);         // plain, shifted and caps-lock key maps
    fioIoctl(fd, 7, maps + 768);   // special keys
    fioIoctl(fd, 5, maps + 1024);  // control
    fioIoctl(fd, 6, maps + 1280);  // alternate
  }
  delete[] maps;
  EeDebugPrintf("Freeing buffer after setting Kbd maps\n");
  fioClose(fd);
}

unsigned char* LoadFileToBuffer(const char* path, int* size) {
  *size = 0;
  char resolved[kPathSize];
  if (StartsWith(path, "mass")) {
    LoadUsbMassModules();
    std::snprintf(resolved, sizeof resolved, "%s", path);
    const char* slash = std::strchr(resolved, '/');
    // Drops the slash right behind the device name: "mass:/APPS/X" has it at index 5 and becomes
    // "mass:APPS/X". In "mass:a/b" the slash at index 6 follows a letter and stays.
    if (slash != nullptr && slash - resolved < 7 && slash > resolved && slash[-1] == ':') {
      const long at = slash - resolved;
      std::memmove(resolved + at, resolved + at + 1, std::strlen(resolved + at + 1) + 1);
    }
  } else if (StartsWith(path, "hdd0:/")) {
    LoadHddModules();
    const char* name = path + 6;
    const char* slash = std::strchr(name, '/');
    // For "hdd0:/+APPS/K.ELF" the name is "+APPS", five characters, so "hdd0:+APPS" is mounted and
    // slot 0 would give "pfs0:/K.ELF".
    const int nameLength = static_cast<int>(slash == nullptr ? std::strlen(name) : slash - name);
    char partition[kPathSize];
    std::snprintf(partition, sizeof partition, "hdd0:%.*s", nameLength, name);
    // Through the mount slots, so that a partition already mounted elsewhere is not read
    // as if it were this one, and the mount is undone with the others.
    const int slot = MountPartition(partition);
    if (slot < 0) return nullptr;
    std::snprintf(resolved, sizeof resolved, "pfs%d:%s", slot, slash == nullptr ? "/" : slash);
  } else if (StartsWith(path, "cdfs")) {
    LoadCdvdModule();
    CDVD_FlushCache();
    // Mode 0 blocks until the drive is ready, so the open below does not meet a disc still
    // spinning up.
    sceCdDiskReady(0);
    std::snprintf(resolved, sizeof resolved, "%s", path);
  } else {
    ResolveKstPath(resolved, path);
  }

  const DevHandle handle = DevOpen(resolved, FIO_O_RDONLY);
  if (handle < 0) return nullptr;
  const int length = DevSeek(handle, 0, FIO_SEEK_END);
  DevSeek(handle, 0, FIO_SEEK_SET);
  // An empty file or a failed seek gives no buffer, and neither does a lack of memory, since
  // nothrow returns null instead of throwing.
  unsigned char* buffer = length > 0 ? new (std::nothrow) unsigned char[length] : nullptr;
  // A file that cannot be read whole gives no buffer rather than a partial one.
  if (buffer != nullptr && DevRead(handle, buffer, length) != length) {
    delete[] buffer;
    buffer = nullptr;
  }
  DevClose(handle);
  if (buffer != nullptr) *size = length;
  return buffer;
}

int LoadModuleFileOrBuiltin(const char* path, const BuiltinModuleImage& builtin) {
  int fileSize = 0;
  unsigned char* file = (path != nullptr && path[0] != '\0') ? LoadFileToBuffer(path, &fileSize)
                                                             : nullptr;
  int fileStart = 0;
  int builtinStart = 0;
  int ignored = 0;
  if (file != nullptr)
    fileStart = SifExecModuleBuffer(file, static_cast<unsigned>(fileSize), 0, nullptr, &ignored);
  // The built-in image runs when the file could not be read or its start gave a negative number.
  // An image of size 0 means there is none to fall back on.
  if ((file == nullptr || fileStart < 0) && builtin.size != 0)
    builtinStart = SifExecModuleBuffer(builtin.data, builtin.size, 0, nullptr, &ignored);
  delete[] file;
  // A file whose start failed does not count as started: the built-in image took over.
  if (file != nullptr && fileStart > 0) return 2;
  if (builtinStart > 0) return 1;
  return 0;
}
