// Giving an entry a new name in its folder, by the means each device offers: the file
// services on partitions and card images, the card record on memory cards, the host
// driver's rename request on the network host. USB mass storage cannot rename.
#pragma once

#include "main/browser/listing/file_entry.h"

// The host driver's rename request: the argument is the entry's new path.
constexpr int kHostRenameRequest = static_cast<int>(0xFEEDC0DE);

// 0, -17 when the new name exists (memory cards), or a negative code.
int RenameEntry(const char* folder, const FileEntry& entry, const char* newName);
