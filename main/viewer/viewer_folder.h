// The picture viewer's folder text and the names its lists show.
#pragma once

#include <string>

// The folder after entering entry name from folder ("" is the device list, whose
// entries are device names such as "mass:").
std::string ChildFolder(const std::string& folder, const std::string& name);
// The parent folder (the last component and its '/' dropped; from a device's top folder
// the device list), and in left the component that was dropped.
std::string ParentFolder(const std::string& folder, std::string* left);

// A text-list row: names longer than 81 characters (80 for folders) cut to end with
// '~'; folders get a trailing '/'; ".." as is.
std::string TextListName(const std::string& name, bool folder);
// A thumbnail caption: the name when it fits 72 pixels (9 characters), else its first
// 7 characters and "..."; on the cursor row a 10-character window that moves one
// character every 16 passes and starts over once it reached the end.
std::string ThumbnailCaption(const std::string& name, bool cursorRow, int passes);
