// IOP module management: which modules are loaded, and the loaders that start each on
// first use, at most once per IOP boot.
#pragma once

#include "main/data/builtin_modules.h"

struct ModuleFlags {
  // Resident modules, re-detected after every IOP reset.
  bool sio2man, mcman, mcserv, padman;
  bool fakehost, poweroffHandler, iomanx, fileXioServer, dev9, tcpip, atad, hddDriver, pfsDriver,
      netFileServer;
  // Cleared by ResetIop.
  bool loaderPatches, hddModules, netServices, cdvd, usbHost, usbMass, netAdapter, hostDriver,
      harbor, usbKeyboard;
  // Kept across ResetIop.
  bool cardimg, gameinfo, discprobe, powerOffSetUp, keyboardStarted;
};
extern ModuleFlags moduleFlags;

// How many USB mass-storage units the browser probes.
extern int usbMassUnits;
// What the latest start of the mass-storage driver gave (0 before any).
extern int lastMassDriverStart;
// The network adapter driver's argument block and the one-line network status text.
extern char ifConfigArgs[48];
extern int ifConfigArgsLength;
extern char netConfigText[128];

void DetectResidentModules();
void LoadRomModules();
void ResetIop();
void ApplyLoaderPatches();
void SetUpPowerOff();
void LoadHddModules();
bool HddModulesLoaded();
void LoadNetworkStack();
void LoadHostDriver();
void LoadNetServices();
void LoadUsbMassModules();
void LoadUsbKeyboardModule();
void LoadCdvdModule();
void LoadCardImageModule();
void LoadGameInfoModule();
void LoadDiscProbeModule();
void startKbd();

// Reads a file of any path form into a new buffer (caller frees with delete[]); no
// buffer and size 0 when it cannot be read or is empty.
unsigned char* LoadFileToBuffer(const char* path, int* size);
// 2: the file was started; 1: the built-in image was; 0: neither.
int LoadModuleFileOrBuiltin(const char* path, const BuiltinModuleImage& builtin);

// Hooks for what start-up messages and the GUI skin reload need from the display.
void ShowModuleMessage(const char* text);
// After the network services were loaded: the GUI skin again, when one is configured.
void ReloadGuiSkinAfterNetServices();
