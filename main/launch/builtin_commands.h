// The sixteen built-in commands: launch paths equal, ignoring letter case, to one of the
// command paths of the settings (MISC/PS2Disc, MISC/FileBrowser ...).
#pragma once

// Runs the command when path is one; true when it was.
bool RunBuiltinCommand(const char* path);
