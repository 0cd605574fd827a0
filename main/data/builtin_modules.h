// The IOP module images the program carries in its data, each with its byte size.
#pragma once

// Pointer and size have to travel together: the mark ends in a zero byte, so a string function
// would stop after 7 bytes and miss the name.
struct BuiltinModuleImage {
  // Points into static storage, so it stays valid for the whole run and is not to be freed.
  const unsigned char* data;
  // Counts the zero that closes the name as well.
  unsigned int size;
};

extern const BuiltinModuleImage poweroffImage;
extern const BuiltinModuleImage iomanxImage;
extern const BuiltinModuleImage fileXioImage;
extern const BuiltinModuleImage dev9Image;
extern const BuiltinModuleImage atadImage;
extern const BuiltinModuleImage apadiskImage;
extern const BuiltinModuleImage pfsImage;
extern const BuiltinModuleImage smsutilsImage;
extern const BuiltinModuleImage tcpipImage;
extern const BuiltinModuleImage netAdapterImage;
extern const BuiltinModuleImage netFileServerImage;
extern const BuiltinModuleImage harborImage;
extern const BuiltinModuleImage hostDriverImage;
extern const BuiltinModuleImage usbHostImage;
extern const BuiltinModuleImage usbMassImage;
extern const BuiltinModuleImage usbKeyboardImage;
extern const BuiltinModuleImage cdvdImage;
extern const BuiltinModuleImage cardimgImage;
extern const BuiltinModuleImage fakehostImage;
extern const BuiltinModuleImage gameinfoImage;
extern const BuiltinModuleImage discprobeImage;
