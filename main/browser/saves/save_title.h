// Game titles of save archives of the formats other than ".psu" (whose members are
// packed or ciphered): the archive is unpacked and its icon.sys read.
#pragma once

#include "main/browser/saves/save_image.h"

// The game title (raw icon.sys bytes, at most 64 and a NUL) of the archive at path (a
// prepared device path): 0, or -1 with an empty title.
int TitleFromSaveArchive(const char* path, char* title);
// Whether a file name has the extension of such an archive (.max .cbs .sps .xps .psv).
bool HasPackedSaveExtension(const char* name);
// The raw title of a save image's icon.sys: 0, or -1 with an empty title.
int TitleOfSaveImage(const SaveImage& image, char* title);
