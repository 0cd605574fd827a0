// The picture viewer (the built-in command JpgViewer): its list of folders and JPEG
// files as text or thumbnails, the single view and the slide show.
#pragma once

#include "main/browser/listing/file_entry.h"

// Lists a folder for the viewer ("" the device list): folders, ".." and JPEG files, at
// most kFileListSize entries; the number of entries.
using ViewerLister = int (*)(const char* folder, FileEntry* list);

// Runs the viewer until the user leaves its list; the viewer's settings go back into
// Settings on the way out.
void PictureViewer(ViewerLister lister);
