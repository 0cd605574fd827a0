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

// Module entry (module table name "cardimg"): prints the version, replaces any earlier
// "vmc" device and registers the device.
int CardImgModuleStart(int argc, char** argv);
