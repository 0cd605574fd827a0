// The game-information module: an RPC server that reads the games an outside installer
// put on the hard disk (partitions of type 0x1337 with a game header at partition start
// + 0x808) straight through the ATA driver, and renames their titles.
#pragma once

constexpr int kGameInfoServerId = 0x0D0D0D0D;
constexpr int kGameInfoGet = 4;     // request: partition name (33 bytes)
constexpr int kGameInfoRename = 5;  // request: old title at 0, new title at 64 (64 bytes each)

// Results (besides 0 for success and a negative ATA result for a failed header transfer).
constexpr int kGameInfoNoDisk = -1;
constexpr int kGameInfoNoMemory = -2;
constexpr int kGameInfoNotFound = -3;
constexpr int kGameInfoBrokenChain = 20000;  // + the number of game partitions found first

// The request and reply layouts.
constexpr int kGameInfoNameRequestSize = 33;
constexpr int kGameInfoTitleField = 64;
constexpr int kGameInfoRenameRequestSize = 2 * kGameInfoTitleField;
constexpr int kGameInfoReplySize = 120;  // result word, then the 116 bytes of a GameInfo

// The GameInfo bytes (the first 116 bytes of the module's game record).
constexpr int kGameInfoSize = 116;
constexpr int kGameInfoNameOffset = 0;      // 33 bytes
constexpr int kGameInfoTitleOffset = 33;    // 65 bytes
constexpr int kGameInfoStartupOffset = 98;  // 13 bytes
constexpr int kGameInfoFlagOffset = 111;    // 1 byte
constexpr int kGameInfoDvdOffset = 112;     // u32

int GameInfoEntry(int argc, char** argv);
