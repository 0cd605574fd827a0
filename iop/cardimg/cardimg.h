// The card-image module: device "vmc", serving card images mounted on units 0 and 1
// ("vmc0:", "vmc1:") through the I/O manager.
#pragma once

// Requests of the device.
constexpr int kVmcIoctlRecover = 0x564D4303;  // ioctl: bring back a deleted entry (full path)
constexpr int kVmcDevctlClean = 0x564D4301;   // devctl: free every deleted chain's clusters
constexpr int kVmcDevctlFreeBytes = 0x564D4302;  // devctl: free bytes of the card
// devctl: check the card's structure without changing it; the problems go into the
// reply buffer as lines of text, the result is their number.
constexpr int kVmcDevctlCheck = 0x564D4304;
// devctl: the argument holds two card paths, each ending in NUL (source, target): the
// target file takes the source file's contents, the source goes with the old ones.
constexpr int kVmcDevctlReplace = 0x564D4305;

// ioctl2 the device sends to the open file holding an image it mounts: lock it against
// other programs for as long as it is mounted. The argument is one int, 0 for a shared
// lock (a read-only mount) and 1 for an exclusive one. A device without host files
// refuses the request; the image is then mounted without a lock.
constexpr int kImageLockRequest = 0x4B4C4B01;
// Mount flags: 1 mounts read-only; 2 takes no lock (the caller holds one of its own, or
// looks at an image in use).
constexpr int kVmcMountReadOnly = 1;
constexpr int kVmcMountUnlocked = 2;

// Results of the device.
constexpr int kVmcFail = -1;
constexpr int kVmcCannotOpenImage = -2;
constexpr int kVmcShortSuperblock = -3;
constexpr int kVmcNotPs2Card = -4;
constexpr int kVmcNotFormatted = -5;
constexpr int kVmcBadImageSize = -6;
constexpr int kVmcNoImage = -7;
constexpr int kVmcAlreadyMounted = -8;
constexpr int kVmcNotSupported = -9;
// dread: the folder's entries cannot be read (its FAT chain or a cluster is damaged).
constexpr int kVmcUnreadableFolder = -10;
// mount: another program holds the image (a console, a command-line tool).
constexpr int kVmcImageInUse = -11;

// Module entry (module table name "cardimg"): prints the version, replaces any earlier
// "vmc" device and registers the device.
int CardImgModuleStart(int argc, char** argv);
