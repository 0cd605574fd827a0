#include "iop/gameinfo/gameinfo.h"

#include <cstdint>
#include <cstring>

#include "iop/gameinfo/game_list.h"
#include "iop/platform/iop_stdio.h"
#include "iop/platform/loadcore.h"
#include "iop/platform/sifrpc_iop.h"
#include "iop/platform/thbase.h"

namespace {

constexpr int kReceiveBufferSize = 4096;

SifRpcDataQueue_t queue;
SifRpcServerData_t server;
// The receive buffer: a request is read into it and the reply written back over it.
alignas(16) uint8_t receiveBuffer[kReceiveBufferSize];

// The last disk and game list; every request builds them again, so nothing goes stale
// between requests.
GameDisk disk;
GameList games;

void PutWord(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(uint8_t* field, int size, const char* text) {
  std::memset(field, 0, static_cast<size_t>(size));
  const size_t length = strnlen(text, static_cast<size_t>(size - 1));
  std::memcpy(field, text, length);
}

// A text field of the request as a NUL-terminated text of at most size - 1 characters.
void TakeText(const uint8_t* field, int size, char* out) {
  const size_t length = strnlen(reinterpret_cast<const char*>(field), static_cast<size_t>(size - 1));
  std::memcpy(out, field, length);
  out[length] = '\0';
}

int OpenAndList() {
  FreeGameList(&games);
  if (OpenGameDisk("hdd0:", &disk) != 0) return kGameInfoNoDisk;
  return BuildGameList(disk, &games);
}

const GameRecord* FindByName(const char* name) {
  for (int i = 0; i < games.count; ++i)
    if (std::strcmp(games.records[i].name, name) == 0) return &games.records[i];
  return nullptr;
}

GameRecord* FindByTitle(const char* title) {
  for (int i = 0; i < games.count; ++i)
    if (std::strcmp(games.records[i].title, title) == 0) return &games.records[i];
  return nullptr;
}

// Function 4: the reply is the result word and the GameInfo of the named partition.
void GetGameInfo(uint8_t* buffer) {
  char name[kGameInfoNameRequestSize];
  TakeText(buffer, kGameInfoNameRequestSize, name);
  std::memset(buffer, 0, kGameInfoReplySize);
  int rc = OpenAndList();
  const GameRecord* game = rc == 0 ? FindByName(name) : nullptr;
  if (rc == 0 && game == nullptr) rc = kGameInfoNotFound;
  if (game != nullptr) {
    uint8_t* info = buffer + 4;
    PutText(info + kGameInfoNameOffset, 33, game->name);
    PutText(info + kGameInfoTitleOffset, 65, game->title);
    PutText(info + kGameInfoStartupOffset, 13, game->startup);
    PutWord(info + kGameInfoDvdOffset, game->dvd);
  }
  PutWord(buffer, static_cast<uint32_t>(rc));
}

// Writes the title into the game header of the partition that starts at `start`; the
// rest of the header stays as the installer wrote it.
int WriteTitle(uint32_t start, const char* title) {
  uint8_t header[1024];
  const int read = ReadTwoSectors(disk, start + kGameHeaderSector, header);
  if (read != 1024) return read < 0 ? read : -1;
  PutText(header + kGameHeaderTitle, kGameHeaderTitleSpace, title);
  const int written = WriteTwoSectors(disk, start + kGameHeaderSector, header);
  return written == 1024 ? 0 : written < 0 ? written : -1;
}

// Function 5: the result word of renaming the game with the old title.
void RenameGame(uint8_t* buffer) {
  char oldTitle[kGameInfoTitleField], newTitle[kGameInfoTitleField];
  TakeText(buffer, kGameInfoTitleField, oldTitle);
  TakeText(buffer + kGameInfoTitleField, kGameInfoTitleField, newTitle);
  int rc = OpenAndList();
  GameRecord* game = rc == 0 ? FindByTitle(oldTitle) : nullptr;
  if (rc == 0 && game == nullptr) rc = kGameInfoNotFound;
  if (game != nullptr) {
    iop_printf("Renaming Game %s To %s.\n", oldTitle, newTitle);
    PutText(reinterpret_cast<uint8_t*>(game->title), sizeof game->title, newTitle);
    rc = WriteTitle(game->start, newTitle);
  }
  PutWord(buffer, static_cast<uint32_t>(rc));
}

void* Serve(int function, void* buffer, int) {
  // Every other function returns its request unchanged.
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (function == kGameInfoGet) GetGameInfo(bytes);
  if (function == kGameInfoRename) RenameGame(bytes);
  return buffer;
}

void ServerThread(void*) {
  sceSifInitRpc(0);
  sceSifSetRpcQueue(&queue, GetThreadId());
  sceSifRegisterRpc(&server, kGameInfoServerId, Serve, receiveBuffer, sizeof receiveBuffer, nullptr,
                    nullptr, &queue);
  sceSifRpcLoop(&queue);
}

}  // namespace

int GameInfoEntry(int, char**) {
  iop_printf("Game Info: PS2 HDLoader Information Module v 0.1\n");
  iop_printf("Game Info: IOP RPC Initialization.\n");
  FreeGameList(&games);
  iop_thread_t thread{};
  thread.attr = 0x02000000;  // a C thread
  thread.thread = ServerThread;
  thread.stacksize = 2048;
  thread.priority = 40;
  const int id = CreateThread(&thread);
  if (id <= 0) return MODULE_NO_RESIDENT_END;
  StartThread(id, nullptr);
  return MODULE_RESIDENT_END;
}
