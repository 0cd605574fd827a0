// Every module the IOP model can start, by the name its image carries.
#include "console/iop_model.h"
#include "console/kbd_standin.h"
#include "console/standin_modules.h"

// A const object at namespace scope has internal linkage in C++; extern is what lets other sources
// link to the table. Names must be distinct, but start functions may repeat, as RomLoaderStart
// does.
extern const IopModuleDefinition kIopModuleTable[] = {
    {"Poweroff_Handler", PoweroffHandlerStart},
    {"IOX/File_Manager", IomanxStart},
    {"IOX/File_Manager_Rpc", FileioServerStart},
    {"dev9_driver", Dev9Start},
    {"smsutils", SmsUtilsStart},
    {"TCP/IP Stack", TcpipStart},
    {"SMAP_driver", NetworkAdapterStart},
    {"PS2_TcpFileDriver", NetworkFileServerStart},
    {"host_driver", HostDriverStart},
    {"fakehost", FakehostStart},
    {"USB_driver", UsbHostDriverStart},
    {"usbhdfsd", UsbMassDriverStart},
    {"ps2kbd", Ps2KbdStart},
    {"padman", PadmanStart},
    {"udnl", RomLoaderStart},
    {"eeloadcnf", RomLoaderStart},
};
// Counted from the array itself, so a new row needs no change here.
extern const int kIopModuleTableSize = sizeof kIopModuleTable / sizeof kIopModuleTable[0];
