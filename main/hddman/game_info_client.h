// The EE client of the game-information module's RPC server.
#pragma once

#include "main/hddman/game_info.h"

// Binds to server 0x0D0D0D0D, trying while the server does not answer yet: 0 when
// bound (for the rest of the run), -1 otherwise. Prints the outcome on the EE console.
int BindGameInfo();
// The game information of a game partition (function 4): the module's result (0, -1,
// -2, -3, 20000 + n or a disk error); -1 at once when the client is not bound.
int HdlGetGameInfo(const char* partitionName, GameInfo* info);
// Renames a game found by its title (function 5); titles are sent with at most 63
// characters. The module's result; -1 at once when not bound.
int HdlRenameGame(const char* oldTitle, const char* newTitle);
// Forgets the binding (an IOP reset; tests).
void ResetGameInfoClient();
