// The disk tool's commands on installed games: `install ISO [TITLE]`, `extract GAME
// OUT.iso`, `uninstall GAME`, `games` and `retitle NAME TITLE`. A game is a main partition
// of type 0x1337 (with sub-partitions for larger images) whose reserved area holds the
// game header; the image's bytes lie where the header's run table says.
#pragma once

#include <string>

bool IsHddGamesCommand(const std::string& command);
// Whether the command only reads the image.
bool IsHddGamesReadOnly(const std::string& command);
// Runs it (the partition driver is already started); the exit status.
int RunHddGamesCommand(const std::string& command, int argc, char** argv);
extern const char kHddGamesUsage[];
