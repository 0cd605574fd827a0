/*
 * Asks the IOP's game-information module over SIF RPC for a game's data or for a rename.
 * BindGameInfo has to succeed first; until then both requests return -1 without touching the
 * buffer. Each request clears the shared buffer, fills in fixed-size text fields, makes a blocking
 * call and reads the reply from the same bytes, so a request is gone once its reply arrives and
 * calls must not overlap.
 */
#include "main/hddman/game_info_client.h"

#include <cstdint>
#include <cstring>

#include "iop/gameinfo/gameinfo.h"
#include "main/platform/ee_debug.h"
#include "main/platform/sifrpc.h"

namespace {

constexpr int kBindAttempts = 4096;
constexpr int kBindPauseLoops = 65536;

SifRpcClientData_t client;
bool bound = false;
// The request and the reply share one buffer, owned here.
alignas(64) uint8_t buffer[kGameInfoRenameRequestSize + kGameInfoReplySize];

// An empty counting loop: the IOP goes on meanwhile.
void Pause() {
  // volatile keeps the compiler from removing a loop that has no other effect.
  volatile int count = 0;
  while (count < kBindPauseLoops) count = count + 1;
}

// The reply starts with its result, low byte first: 20 4E 00 00 gives 20000, and FF FF FF FF gives
// -1.
int ResultWord() {
  const uint32_t word = static_cast<uint32_t>(buffer[0]) | (static_cast<uint32_t>(buffer[1]) << 8) |
                        (static_cast<uint32_t>(buffer[2]) << 16) | (static_cast<uint32_t>(buffer[3]) << 24);
  return static_cast<int>(word);
}

// A text of the reply, at most size - 1 characters whatever the module put there.
void TakeText(const uint8_t* field, int size, char* out) {
  const size_t length = strnlen(reinterpret_cast<const char*>(field), static_cast<size_t>(size - 1));
  std::memcpy(out, field, length);
  out[length] = '\0';
}

// The field is zeroed first, so the text is always terminated and no bytes of an earlier request
// follow it. Longer texts are cut to size - 1 characters.
void PutText(uint8_t* field, int size, const char* text) {
  std::memset(field, 0, static_cast<size_t>(size));
  std::memcpy(field, text, strnlen(text, static_cast<size_t>(size - 1)));
}

}  // namespace

int BindGameInfo() {
  if (bound) return 0;
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    // A negative return is an RPC error and ends the attempts at once. A bind that succeeds while
    // server stays 0 means that the module has not registered yet, so only that case is tried
    // again.
    if (SifBindRpc(&client, kGameInfoServerId, 0) < 0) {
      EeDebugPrintf("Game Info: EE Bind RPC Error.\n");
      return -1;
    }
    if (client.server != 0) {
      EeDebugPrintf("Game Info: EE Bind RPC Set.\n");
      bound = true;
      return 0;
    }
    Pause();
  }
  return -1;
}

int HdlGetGameInfo(const char* partitionName, GameInfo* info) {
  if (!bound) return -1;
  std::memset(buffer, 0, sizeof buffer);
  PutText(buffer, kGameInfoNameRequestSize, partitionName);
  if (SifCallRpc(&client, kGameInfoGet, 0, buffer, kGameInfoNameRequestSize, buffer, kGameInfoReplySize,
                 nullptr, nullptr) < 0)
    return -1;
  // The texts and the DVD word follow the 4-byte result. They are copied whatever the result says,
  // so a caller must check for 0 before using info. When the call itself fails, info keeps its old
  // contents.
  const uint8_t* reply = buffer + 4;
  *info = GameInfo{};
  TakeText(reply + kGameInfoNameOffset, sizeof info->partitionName, info->partitionName);
  TakeText(reply + kGameInfoTitleOffset, sizeof info->title, info->title);
  TakeText(reply + kGameInfoStartupOffset, sizeof info->startup, info->startup);
  const uint8_t* dvd = reply + kGameInfoDvdOffset;
  info->dvd = static_cast<uint32_t>(dvd[0]) | (static_cast<uint32_t>(dvd[1]) << 8) |
              (static_cast<uint32_t>(dvd[2]) << 16) | (static_cast<uint32_t>(dvd[3]) << 24);
  return ResultWord();
}

int HdlRenameGame(const char* oldTitle, const char* newTitle) {
  if (!bound) return -1;
  std::memset(buffer, 0, sizeof buffer);
  PutText(buffer, kGameInfoTitleField, oldTitle);
  PutText(buffer + kGameInfoTitleField, kGameInfoTitleField, newTitle);
  if (SifCallRpc(&client, kGameInfoRename, 0, buffer, kGameInfoRenameRequestSize, buffer, 4, nullptr,
                 nullptr) < 0)
    return -1;
  return ResultWord();
}

// After an IOP reset the old server address is no longer valid, so the client data is cleared
// together with the flag and the next BindGameInfo starts afresh.
void ResetGameInfoClient() {
  bound = false;
  client = SifRpcClientData_t{};
}
