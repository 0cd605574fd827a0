// The write journal: changed headers are first copied to the journal area (sectors 10 to
// 261) and listed in the journal header (sector 8), then written in place. A power loss
// between the two is repaired at the next start by copying the entries again.
#pragma once

#include <cstdint>

#include "iop/apadisk/apa_disk.h"
#include "iop/apadisk/apa_header.h"

constexpr uint32_t kApaJournalMagic = 0x4150414C;  // "LAPA"
constexpr uint32_t kApaJournalRoom = 126;           // entries at sectors 10 to 261

struct ApaJournal {
  uint32_t magic = kApaJournalMagic;
  uint32_t count = 0;  // as stored; a damaged journal may claim more than its room
  uint32_t sectors[kApaJournalRoom] = {};
};

void ApaJournalFromBytes(const uint8_t* bytes, ApaJournal& journal);  // 512 bytes
void ApaJournalToBytes(const ApaJournal& journal, uint8_t* bytes);

// One header to write: its sector and the record (its checksum is set on the way).
struct ApaJournalItem {
  uint32_t sector;
  ApaHeader* header;
};

// Writes the headers through the journal: copies, journal header, in place, reset. A
// journal still pending from a failed in-place write is replayed instead, and the new
// headers are refused (-5): they were made from headers the journal replaces.
int ApaJournalWrite(const ApaDisk& disk, ApaJournalItem* items, int count);
// Writes an empty journal (magic, count 0) between two cache flushes.
int ApaJournalReset(const ApaDisk& disk);
// At start: replays a journal that holds entries, then resets it. Prints
// "apadisk: checking log...". 0 or -5.
int ApaJournalCheck(const ApaDisk& disk);
// Replays a journal that holds entries and resets it: 1 when one was pending, 0 when
// none was, -5 when it could not be replayed.
int ApaJournalReplayPending(const ApaDisk& disk);
