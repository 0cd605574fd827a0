// The EE's memory-card library. Calls queue a request (0, or -1 when the library is not
// initialised or the memory-card server is not resident); mcSync gives its result:
// mcGetInfo sceMcRes*; mcOpen a descriptor; mcRead, mcWrite bytes; mcSeek the position;
// mcGetDir the number of records (mode 0 starts a listing, another mode continues it);
// failures sceMcRes* codes. Names are card paths such as "/SAVES/*", at most 32
// characters per component.
#pragma once

#include <cstdint>

constexpr int MC_TYPE_MC = 0;

// Card types reported by mcGetInfo.
constexpr int sceMcTypeNoCard = 0;
constexpr int sceMcTypePS1 = 1;
constexpr int sceMcTypePS2 = 2;
constexpr int sceMcTypePDA = 3;

// Results of the information request (through mcSync).
constexpr int sceMcResSucceed = 0;        // same card as last time
constexpr int sceMcResChangedCard = -1;   // a different, formatted card
constexpr int sceMcResNoFormat = -2;      // a card that is not formatted
constexpr int sceMcResFullDevice = -3;      // no free cluster left
constexpr int sceMcResNoEntry = -4;
constexpr int sceMcResDeniedPermit = -5;
constexpr int sceMcResNotEmpty = -6;
constexpr int sceMcResUpLimitHandle = -7;
constexpr int sceMcResFailReplace = -8;
constexpr int sceMcResNoCard = -10;       // this and below: no card in the slot

// mcSync modes and results.
constexpr int MC_WAIT = 0;
constexpr int MC_NOWAIT = 1;

// One directory record (64 bytes): the layout the program keeps as EntryStat.
struct sceMcStDateTime {
  uint8_t Resv2;
  uint8_t Sec;
  uint8_t Min;
  uint8_t Hour;
  uint8_t Day;
  uint8_t Month;
  uint16_t Year;
};

struct sceMcTblGetDir {
  sceMcStDateTime _Create;
  sceMcStDateTime _Modify;
  uint32_t FileSizeByte;
  uint16_t AttrFile;
  uint16_t Reserve1;
  uint32_t Reserve2;
  uint32_t PdaAplNo;
  unsigned char EntryName[32];
};
static_assert(sizeof(sceMcTblGetDir) == 64);

// Which fields of the record mcSetFileInfo writes; other bits are ignored. The program's
// whole-record request 0xFEED selects the times and the attribute word but not the name.
constexpr unsigned MC_SFI_CREATE = 0x01;  // _Create
constexpr unsigned MC_SFI_ATTR = 0x04;    // AttrFile (the entry keeps its exists and kind bits)
constexpr unsigned MC_SFI_MODIFY = 0x08;  // _Modify
constexpr unsigned MC_SFI_NAME = 0x10;    // EntryName: a new name (-4 when the name is taken)
constexpr unsigned MC_SFI_ALL = 0xFEED;

// The request that mcSync reports as done (its *command).
constexpr int MC_FUNC_GET_INFO = 0x01;
constexpr int MC_FUNC_OPEN = 0x02;
constexpr int MC_FUNC_CLOSE = 0x03;
constexpr int MC_FUNC_SEEK = 0x04;
constexpr int MC_FUNC_READ = 0x05;
constexpr int MC_FUNC_WRITE = 0x06;
constexpr int MC_FUNC_MK_DIR = 0x0B;
constexpr int MC_FUNC_GET_DIR = 0x0D;
constexpr int MC_FUNC_SET_INFO = 0x0E;
constexpr int MC_FUNC_DELETE = 0x0F;
constexpr int MC_FUNC_FORMAT = 0x10;

int mcInit(int type);
int mcReset();
int mcGetInfo(int port, int slot, int* type, int* freeClusters, int* format);
int mcGetDir(int port, int slot, const char* name, unsigned mode, int maxEntries,
             sceMcTblGetDir* table);
int mcMkDir(int port, int slot, const char* name);
int mcDelete(int port, int slot, const char* name);
int mcSetFileInfo(int port, int slot, const char* name, const sceMcTblGetDir* info,
                  unsigned flags);
int mcOpen(int port, int slot, const char* name, int mode);
int mcClose(int fd);
int mcRead(int fd, void* buffer, int size);
int mcWrite(int fd, const void* buffer, int size);
int mcSeek(int fd, int offset, int origin);
int mcFormat(int port, int slot);
// Waits for (MC_WAIT) or polls the request in progress: 1 when it is done (*result holds
// its result), 0 while running (MC_NOWAIT), -1 when no request is pending.
int mcSync(int mode, int* command, int* result);
