// The EE's memory-card library. Calls queue a request; mcSync gives its result.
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

// Which fields mcSetFileInfo writes.
constexpr unsigned MC_SFI_CREATE = 0x01;
constexpr unsigned MC_SFI_MODIFY = 0x02;
constexpr unsigned MC_SFI_ATTR = 0x04;
constexpr unsigned MC_SFI_NAME = 0x08;  // illustrative; see the service for the full set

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
// Waits for (MC_WAIT) or polls the request in progress: 1 when it is done (*result holds
// its result), 0 while running (MC_NOWAIT), -1 when no request is pending.
int mcSync(int mode, int* command, int* result);
