/*
 * Walks the partition headers forwards from sector 0 and describes in text what does not fit
 * together. ApaCheckDisk looks at the reserved sectors first, then reads one header after another,
 * tests each against its neighbours and stores it in a map keyed by start sector. A second pass
 * over that map matches sub-partitions with main partitions; it waits for the walk to finish
 * because a partner may lie further along the chain. Reads go through ApaReadSectors, so a journal
 * laid over the disk is seen as if written back.
 */
#include "iop/apadisk/apa_check.h"

#include <cstdarg>
#include <cstdio>
#include <map>

#include "iop/apadisk/apa_chain.h"
#include "iop/apadisk/apa_gaps.h"
#include "iop/apadisk/apa_header.h"
#include "iop/apadisk/apa_journal.h"

namespace {

// A longer text is cut to 255 characters. The attribute lets the compiler check the arguments
// against the format string.
void Report(std::vector<std::string>& problems, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void Report(std::vector<std::string>& problems, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  problems.emplace_back(line);
}

const char* Why(ApaHeaderCheck check) {
  switch (check) {
    case ApaHeaderCheck::BadMagic: return "no partition header (bad magic)";
    case ApaHeaderCheck::BadChecksum: return "bad checksum";
    case ApaHeaderCheck::WrongStart: return "header names another start sector";
    case ApaHeaderCheck::BadIdentification: return "unknown identification text";
    case ApaHeaderCheck::Valid: break;
  }
  return "valid";
}

void CheckReservedSectors(const ApaDisk& disk, std::vector<std::string>& problems) {
  uint8_t sector[kApaSectorSize];
  for (uint32_t s : {kApaErrorSector, kApaErrorPartitionSector}) {
    if (ApaReadSectors(disk, s, 1, sector) != 0) {
      Report(problems, "sector %u: read error", s);
      continue;
    }
    bool clean = true;
    for (unsigned i = 0; i < kApaSectorSize; ++i) clean = clean && sector[i] == 0;
    if (!clean)
      Report(problems, "error sector %u is not clean (names sector %u)", s, ApaGet32(sector));
  }
  if (ApaReadSectors(disk, kApaJournalSector, 1, sector) != 0) {
    Report(problems, "journal: read error");
    return;
  }
  // Without the magic the count means nothing and is ignored. A count beyond the room is reported
  // as that alone, not also as pending entries.
  ApaJournal journal;
  ApaJournalFromBytes(sector, journal);
  if (journal.magic == kApaJournalMagic && journal.count > kApaJournalRoom)
    Report(problems, "journal claims %u entries, room for %u", journal.count, kApaJournalRoom);
  else if (journal.magic == kApaJournalMagic && journal.count > 0)
    Report(problems, "journal holds %u entries not yet written back", journal.count);
}

}  // namespace

int ApaCheckDisk(const ApaDisk& disk, std::vector<std::string>& problems, std::vector<std::string>* unused) {
  // The caller's vector may already hold lines; the result counts those added here.
  const size_t before = problems.size();
  if (disk.totalSectors < kApaHeaderSectors) {
    Report(problems, "no disk");
    return static_cast<int>(problems.size() - before);
  }
  CheckReservedSectors(disk, problems);

  std::map<uint32_t, ApaHeader> chain;
  uint8_t bytes[kApaHeaderSize];
  uint32_t sector = 0, previous = 0, last = 0;
  uint32_t header0Prev = 0;
  for (uint32_t steps = 0;; ++steps) {
    if (steps > ApaChainLimit(disk)) {
      Report(problems, "chain longer than the disk can hold");
      break;
    }
    if (ApaReadSectors(disk, sector, kApaHeaderSectors, bytes) != 0) {
      Report(problems, "sector %u: read error", sector);
      break;
    }
    // The next link of an invalid header cannot be followed, so the walk ends here and later
    // partitions stay unchecked.
    const ApaHeaderCheck check = ApaCheckHeaderBytes(bytes, sector);
    if (check != ApaHeaderCheck::Valid) {
      if (sector == 0)
        Report(problems, "sector 0: %s", Why(check));
      else
        Report(problems, "broken link: partition at %u points to %u: %s", previous, sector, Why(check));
      break;
    }
    ApaHeader header;
    ApaHeaderFromBytes(bytes, header);
    chain[sector] = header;
    last = sector;
    if (sector == 0) {
      header0Prev = header.prev;
    } else if (header.prev != previous) {
      Report(problems, "broken link: partition at %u has prev %u, reached from %u", sector, header.prev,
             previous);
    }
    // Kept in 64 bits: start 0xFFFC0000 plus length 0x40000 would wrap to 0 in 32 bits and pass
    // the end-of-disk test.
    const uint64_t end = static_cast<uint64_t>(sector) + header.length;
    if (header.length == 0 || !ApaIsPowerOfTwo(header.length))
      Report(problems, "misaligned: partition at %u has length %u, not a power of two", sector,
             header.length);
    else if (sector % header.length != 0)
      Report(problems, "misaligned: partition at %u does not start at a multiple of its length %u",
             sector, header.length);
    if (end > disk.totalSectors)
      Report(problems, "partition at %u ends at %llu, past the end of the disk (%u)", sector,
             static_cast<unsigned long long>(end), disk.totalSectors);
    if (header.next == 0) break;
    // Starts must rise strictly. This ends the walk on a loop and means no sector enters the map
    // twice.
    if (header.next <= sector) {
      Report(problems, "broken link: partition at %u points back to %u (loop)", sector, header.next);
      break;
    }
    // With a partition at 0x40000 of length 0x40000, end is 0x80000. A next of 0x60000 overlaps,
    // 0x80000 fits exactly, 0xC0000 leaves 0x40000 usable sectors (128 MiB at 2048 sectors each),
    // and 0xA0000 is a gap problem. A usable stretch goes unmentioned when `unused` is null.
    if (header.next < end)
      Report(problems, "overlap: partition at %u (length %u) overlaps the partition at %u", sector,
             header.length, header.next);
    else if (header.next > end && ApaIsUsableGap(end, header.next) && unused != nullptr)
      Report(*unused, "unused space: sectors %llu to %u (%llu MiB) lie outside the partition chain",
             static_cast<unsigned long long>(end), header.next - 1,
             static_cast<unsigned long long>((header.next - end) / 2048));
    else if (header.next > end && !ApaIsUsableGap(end, header.next))
      Report(problems, "gap: partition at %u ends at %llu, next starts at %u", sector,
             static_cast<unsigned long long>(end), header.next);
    // Both sectors of the next header must lie on the disk; otherwise the following read would be
    // refused and show up as a mere read error.
    if (static_cast<uint64_t>(header.next) + kApaHeaderSectors > disk.totalSectors) {
      Report(problems, "broken link: partition at %u points to %u, past the end of the disk", sector,
             header.next);
      break;
    }
    previous = sector;
    sector = header.next;
  }
  // Header 0's prev closes the ring at the last partition, known only after the walk. If the walk
  // stopped early, `last` is the last valid header reached, so one broken link can produce this
  // line too.
  if (!chain.empty() && chain.count(0) && header0Prev != last)
    Report(problems, "broken link: header 0 names %u as the last partition, the chain ends at %u",
           header0Prev, last);

  for (const auto& [start, header] : chain) {
    // The tie is checked from both sides: here a sub-partition must be found in its main's table,
    // below each table entry must be found in the chain. Numbers count from 1, so number 3 belongs
    // in subs[2].
    if (header.flags & kApaFlagSub) {
      auto main = chain.find(header.main);
      if (main == chain.end() || (main->second.flags & kApaFlagSub) || header.number == 0 ||
          header.number > main->second.nsub || main->second.subs[header.number - 1].start != start)
        Report(problems, "sub-partition at %u is not listed by a main partition at %u", start, header.main);
      continue;
    }
    // The loop below indexes the 64-entry table by this count, so a larger one must not reach it.
    if (header.nsub > kApaMaxSubs) {
      Report(problems, "partition at %u claims %u sub-partitions", start, header.nsub);
      continue;
    }
    for (uint32_t i = 0; i < header.nsub; ++i) {
      const ApaSubEntry& entry = header.subs[i];
      auto sub = chain.find(entry.start);
      if (sub == chain.end() || !(sub->second.flags & kApaFlagSub) || sub->second.main != start ||
          sub->second.length != entry.length)
        Report(problems, "partition at %u lists sub-partition %u at %u, which the chain does not hold",
               start, i + 1, entry.start);
    }
  }
  return static_cast<int>(problems.size() - before);
}
