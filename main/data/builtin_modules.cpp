// Module images: an 8-byte mark, then the name of the module the image holds.
#include "main/data/builtin_modules.h"

// The mark is seven letters and an explicit zero, and the joined literal adds the name with its
// own closing zero, which sizeof counts too. Escapes are read before literals are joined, so a
// name that begins with a digit cannot run into the \0. The header has to be included above,
// because its extern declarations give these const objects external linkage.
#define KESTREL_MODULE_IMAGE(variable, text)                    \
  static constexpr unsigned char variable##Bytes[] = "KSTIRX1\0" text; \
  const BuiltinModuleImage variable = {variable##Bytes, sizeof variable##Bytes};

// The size comes to 25 here: 8 bytes of mark, 16 of name and 1 closing zero.
KESTREL_MODULE_IMAGE(poweroffImage, "Poweroff_Handler")
KESTREL_MODULE_IMAGE(iomanxImage, "IOX/File_Manager")
KESTREL_MODULE_IMAGE(fileXioImage, "IOX/File_Manager_Rpc")
KESTREL_MODULE_IMAGE(dev9Image, "dev9_driver")
KESTREL_MODULE_IMAGE(atadImage, "atad_driver")
KESTREL_MODULE_IMAGE(apadiskImage, "hdd_driver")
KESTREL_MODULE_IMAGE(pfsImage, "pfs_driver")
KESTREL_MODULE_IMAGE(smsutilsImage, "smsutils")
KESTREL_MODULE_IMAGE(tcpipImage, "TCP/IP Stack")
KESTREL_MODULE_IMAGE(netAdapterImage, "SMAP_driver")
KESTREL_MODULE_IMAGE(netFileServerImage, "PS2_TcpFileDriver")
KESTREL_MODULE_IMAGE(harborImage, "harbor")
KESTREL_MODULE_IMAGE(hostDriverImage, "host_driver")
KESTREL_MODULE_IMAGE(usbHostImage, "USB_driver")
KESTREL_MODULE_IMAGE(usbMassImage, "usbhdfsd")
KESTREL_MODULE_IMAGE(usbKeyboardImage, "ps2kbd")
KESTREL_MODULE_IMAGE(cdvdImage, "CDVD Filedriver")
KESTREL_MODULE_IMAGE(cardimgImage, "cardimg")
KESTREL_MODULE_IMAGE(fakehostImage, "fakehost")
KESTREL_MODULE_IMAGE(gameinfoImage, "gameinfo")
KESTREL_MODULE_IMAGE(discprobeImage, "discprobe")

#undef KESTREL_MODULE_IMAGE
