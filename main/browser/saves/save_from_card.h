// A save folder read off a device into a save image (the input of every archive
// writer), and the title its icon.sys gives.
#pragma once

#include <string>

#include "main/browser/listing/file_entry.h"
#include "main/browser/saves/save_image.h"

// The files of folder (an entry of parent, a folder path ending in "/") with their
// records: true, or false with why (a sub-folder, a file that cannot be read whole).
bool ReadSaveFolder(const char* parent, const FileEntry& folder, SaveImage* image, std::string* why);

// The title of a save image's icon.sys as single-byte text ("" without one).
std::string SaveImageTitle(const SaveImage& image);
