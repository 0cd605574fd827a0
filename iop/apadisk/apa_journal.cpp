#include "iop/apadisk/apa_journal.h"

#include <cstring>

#include "iop/platform/iop_stdio.h"
#include "main/platform/io_common.h"

namespace {

int WriteJournalHeader(const ApaDisk& disk, const ApaJournal& journal) {
  uint8_t sector[kApaSectorSize];
  ApaJournalToBytes(journal, sector);
  if (ApaFlushDisk(disk) != 0) return -IO_EIO;
  if (ApaWriteSectors(disk, kApaJournalSector, 1, sector) != 0) return -IO_EIO;
  return ApaFlushDisk(disk);
}

uint32_t EntrySector(uint32_t index) { return kApaJournalEntriesSector + kApaHeaderSectors * index; }

// Puts a header copy back: on the disk, or over the reads of a read-only disk.
int PutBack(const ApaDisk& disk, uint32_t target, const uint8_t* bytes) {
  if (!disk.readOnly) return ApaWriteSectors(disk, target, kApaHeaderSectors, bytes);
  for (uint32_t i = 0; i < kApaHeaderSectors; ++i) ApaOverlaySector(disk.unit, target + i, bytes + i * kApaSectorSize);
  return 0;
}

// After a replay: an empty journal on the disk, or over the reads of a read-only disk
// (the next start that may write replays it for good).
int Reset(const ApaDisk& disk) {
  if (!disk.readOnly) return ApaJournalReset(disk);
  uint8_t sector[kApaSectorSize];
  ApaJournalToBytes(ApaJournal{}, sector);
  ApaOverlaySector(disk.unit, kApaJournalSector, sector);
  iop_printf("apadisk: log replayed in memory only (read-only disk)\n");
  return 0;
}

}  // namespace

void ApaJournalFromBytes(const uint8_t* bytes, ApaJournal& journal) {
  journal.magic = ApaGet32(bytes);
  journal.count = ApaGet32(bytes + 4);
  for (uint32_t i = 0; i < kApaJournalRoom; ++i) journal.sectors[i] = ApaGet32(bytes + 8 + 4 * i);
}

void ApaJournalToBytes(const ApaJournal& journal, uint8_t* bytes) {
  std::memset(bytes, 0, kApaSectorSize);
  ApaPut32(bytes, journal.magic);
  ApaPut32(bytes + 4, journal.count);
  for (uint32_t i = 0; i < kApaJournalRoom; ++i) ApaPut32(bytes + 8 + 4 * i, journal.sectors[i]);
}

int ApaJournalReset(const ApaDisk& disk) { return WriteJournalHeader(disk, ApaJournal{}); }

int ApaJournalWrite(const ApaDisk& disk, ApaJournalItem* items, int count) {
  if (count <= 0) return 0;
  if (static_cast<uint32_t>(count) > kApaJournalRoom) return -IO_EIO;
  // A journal still pending (its in-place write failed) is never written over: it is
  // put back first, and these changes, made on the headers as they were before it, are
  // refused.
  const int pending = ApaJournalReplayPending(disk);
  if (pending != 0) return -IO_EIO;
  ApaJournal journal;
  uint8_t bytes[kApaHeaderSize];
  for (int i = 0; i < count; ++i) {
    ApaSetChecksum(*items[i].header);
    ApaHeaderToBytes(*items[i].header, bytes);
    if (ApaWriteSectors(disk, EntrySector(journal.count), kApaHeaderSectors, bytes) != 0) return -IO_EIO;
    journal.sectors[journal.count++] = items[i].sector;
  }
  if (WriteJournalHeader(disk, journal) != 0) return -IO_EIO;
  for (int i = 0; i < count; ++i) {
    ApaHeaderToBytes(*items[i].header, bytes);
    if (ApaWriteSectors(disk, items[i].sector, kApaHeaderSectors, bytes) != 0) return -IO_EIO;
  }
  return ApaJournalReset(disk);
}

int ApaJournalCheck(const ApaDisk& disk) {
  iop_printf("apadisk: checking log...\n");
  return ApaJournalReplayPending(disk) < 0 ? -IO_EIO : 0;
}

int ApaJournalReplayPending(const ApaDisk& disk) {
  uint8_t sector[kApaSectorSize];
  if (ApaReadSectors(disk, kApaJournalSector, 1, sector) != 0) return -IO_EIO;
  ApaJournal journal;
  ApaJournalFromBytes(sector, journal);
  // No journal yet: an empty one is written with the first write-back.
  if (journal.magic != kApaJournalMagic || journal.count == 0) return 0;
  if (journal.count > kApaJournalRoom) {
    // The driver never writes more entries than the area holds: the journal header is
    // damaged, and its entries are not trusted.
    iop_printf("apadisk: Warning: log holds %u entries, more than %u; not replayed.\n",
               static_cast<unsigned>(journal.count), static_cast<unsigned>(kApaJournalRoom));
    return Reset(disk) != 0 ? -IO_EIO : 1;
  }
  uint8_t bytes[kApaHeaderSize];
  for (uint32_t i = 0; i < journal.count; ++i) {
    const uint32_t target = journal.sectors[i];
    if (ApaReadSectors(disk, EntrySector(i), kApaHeaderSectors, bytes) != 0) return -IO_EIO;
    // Only a copy of a header that belongs at the recorded sector is put back; anything
    // else would write a damaged record over the chain (or outside the disk).
    if (static_cast<uint64_t>(target) + kApaHeaderSectors > disk.totalSectors ||
        (target != 0 && target < kApaJournalEntriesSector + 2 * kApaJournalRoom) ||
        ApaGet32(bytes + 4) != kApaMagic || ApaGet32(bytes) != ApaChecksum(bytes) ||
        ApaGet32(bytes + 0x40) != target) {
      iop_printf("apadisk: Warning: log entry %u is not a partition header; skipped.\n",
                 static_cast<unsigned>(i));
      continue;
    }
    if (PutBack(disk, target, bytes) != 0) return -IO_EIO;
  }
  return Reset(disk) != 0 ? -IO_EIO : 1;
}
