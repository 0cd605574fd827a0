// Making a change of a folder's names (a file made, renamed or removed) reach the host's
// disk, as the file's own sync does not.
#pragma once

#include <string>

// Syncs the folder that holds `path`; 0 or a negative console error code.
int SyncFolderOf(const std::string& path);
