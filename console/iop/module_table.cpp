// Every module the IOP model can start, by the name its image carries.
#include "console/devices/disc_standin.h"
#include "console/iop/iop_model.h"
#include "console/devices/ata_disk.h"
#include "console/devices/mc_service.h"
#include "iop/pfs/pfs_driver.h"
#include "console/devices/kbd_standin.h"
#include "console/iop/standin_modules.h"
#include "iop/apadisk/apadisk.h"
#include "iop/cardimg/cardimg.h"
#include "iop/discprobe/discprobe.h"
#include "iop/gameinfo/gameinfo.h"

// The extern is needed because a const object at namespace scope is otherwise private to its file,
// and iop_model.cpp refers to this one by name. Names are compared exactly, case and spaces
// included, and the first match wins, so each must be unique. The rows that share RomLoaderStart
// can be started but do not stay resident, as that entry returns MODULE_NO_RESIDENT_END.
extern const IopModuleDefinition kIopModuleTable[] = {
    {"Poweroff_Handler", PoweroffHandlerStart},
    {"IOX/File_Manager", IomanxStart},
    {"IOX/File_Manager_Rpc", FileioServerStart},
    {"dev9_driver", Dev9Start},
    {"atad_driver", AtaDriverEntry},
    {"hdd_driver", ApadiskEntry},
    {"pfs_driver", PfsDriverEntry},
    {"smsutils", SmsUtilsStart},
    {"TCP/IP Stack", TcpipStart},
    {"SMAP_driver", NetworkAdapterStart},
    {"PS2_TcpFileDriver", NetworkFileServerStart},
    {"host_driver", HostDriverStart},
    {"fakehost", FakehostStart},
    {"USB_driver", UsbHostDriverStart},
    {"usbhdfsd", UsbMassDriverStart},
    {"sio2man", Sio2manStart},
    {"mcman", McmanStart},
    {"mcserv", McservStart},
    {"ps2kbd", Ps2KbdStart},
    {"padman", PadmanStart},
    {"CDVD Filedriver", CdvdFileDriverStart},
    {"discprobe", DiscProbeEntry},
    {"gameinfo", GameInfoEntry},
    {"udnl", RomLoaderStart},
    {"eeloadcnf", RomLoaderStart},
    {"addrv", RomLoaderStart},  // the DVD player's ROM driver: nothing of it is modelled
    {"cardimg", CardImgModuleStart},
    {"harbor", HarborModuleStart},
};
// Computed here, where the array's bound is known; a new row needs no other change for the lookup
// to reach it.
extern const int kIopModuleTableSize = sizeof kIopModuleTable / sizeof kIopModuleTable[0];
