// Opening a save archive of any format for import: a ".psu" is read from its device as
// it stands; the other formats are unpacked and checked whole first, then served as the
// ".psu" they amount to from memory, so that every format goes through the same import.
#pragma once

#include <cstdint>
#include <vector>

#include "main/browser/saves/psu_archive.h"
#include "main/browser/saves/save_image.h"

// Opens and checks the archive at path (a prepared device path). converted keeps the
// bytes a non-".psu" archive is served from while the handle is open. 0; or -1 with
// the reason in why.
int OpenSaveArchive(const char* path, PsuArchive* archive, std::vector<uint8_t>* converted, char* why,
                    size_t whySize);

// The format of the file at path by its first bytes: kUnknown when it cannot be read.
SaveFormat SaveFormatOfFile(const char* path);
// Whether a browser file is a save archive: a ".psu" by its name, the others by content.
bool IsSaveArchiveFile(const char* path, const char* name);

// Reads and unpacks the whole archive at path: true, or false with why.
bool LoadSaveArchive(const char* path, SaveImage* image, std::string* why);

