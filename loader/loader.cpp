/*
 * Clears program memory, loads an ELF file into it and jumps to its entry point. LoaderMain hands
 * the path to LoadElfAny, which chooses by prefix between the segment reader here and the IOP's
 * ELF loader; an entry point of 0 means failure on both routes. The segment reader borrows a
 * scratch area inside program memory for the header and table. Clearing must come before loading,
 * and the caches must be flushed before the jump. A failure on the way ends in Halt.
 */
#include "loader/loader.h"

#include <cstring>
#include <vector>

#include "loader/elf_image.h"
#include "loader/loader_image.h"
#include "main/platform/ee_debug.h"
#include "main/platform/ee_memory.h"
#include "main/platform/filexio.h"
#include "main/platform/kernel.h"
#include "main/platform/loadfile.h"
#include "main/platform/sifrpc.h"

namespace {

// 1024 characters and the terminator. TargetArgument fills this many bytes of its output, so a
// smaller buffer would be overrun.
constexpr int kPathBytes = 1025;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The order matters: the data cache is written back first so that memory holds the new code, and
// only then are old instructions dropped. The other way round, stale bytes could be fetched again.
void FlushCaches() {
  FlushCache(WRITEBACK_DCACHE);
  FlushCache(INVALIDATE_ICACHE);
}

// Nothing can be started: wait forever rather than jump anywhere.
[[noreturn]] void Halt(const char* why, const char* path) {
  EeDebugPrintf("loader: %s: %s\n", why, path);
  for (;;) SleepThread();
}

// Reads exactly size bytes at the file's current position into EE memory at address.
bool ReadInto(int fd, uint32_t address, uint32_t size) {
  if (size == 0) return true;
  unsigned char* target = EeMemoryAt(address, size);
  if (target == nullptr) return false;
  uint32_t done = 0;
  while (done < size) {
    // Capped at 1 GiB so that the count stays positive when cast to int.
    const uint32_t chunk = size - done > 0x40000000u ? 0x40000000u : size - done;
    const int got = fileXioRead(fd, target + done, static_cast<int>(chunk));
    // A short read continues the loop; 0 means the file ended before size bytes arrived, which
    // counts as failure just like an error.
    if (got <= 0) return false;
    done += static_cast<uint32_t>(got);
  }
  return true;
}

int ReadSegmentsFrom(int fd, const char* path, uint32_t* entry) {
  const int size = fileXioLseek(fd, 0, FIO_SEEK_END);
  if (size <= 0) return -1;
  if (fileXioLseek(fd, 0, FIO_SEEK_SET) != 0) return -1;
  if (static_cast<uint32_t>(size) < kElfHeaderSize || !ReadInto(fd, kElfScratch, kElfHeaderSize))
    return -1;
  const ElfHeader header = ParseElfHeader(EeMemoryAt(kElfScratch, kElfHeaderSize));
  // The header is checked before any segment is read, so a file that is no ELF writes
  // nothing into the program's memory.
  if (!header.magic || header.phnum == 0 || header.phentsize < kElfProgramHeaderSize) {
    EeDebugPrintf("loader: %s: %s\n", path, ElfCheckText(header.magic ? kElfBadHeaderTable : kElfNotElf));
    return -1;
  }
  const uint64_t tableSize = ElfHeaderTableSize(header);
  if (header.phoff + tableSize > static_cast<uint64_t>(size)) {
    EeDebugPrintf("loader: %s: %s\n", path, ElfCheckText(kElfTablePastEnd));
    return -1;
  }
  // The table keeps its file distance from the header: e_phoff 52 puts it at 0x1800034. The space
  // above the scratch address therefore limits e_phoff, even when the file itself is long enough.
  const uint64_t tableAddress = static_cast<uint64_t>(kElfScratch) + header.phoff;
  if (tableAddress + tableSize > kEeMemorySize) {
    EeDebugPrintf("loader: %s: %s\n", path, ElfCheckText(kElfTableOutside));
    return -1;
  }
  if (fileXioLseek(fd, static_cast<int>(header.phoff), FIO_SEEK_SET) != static_cast<int>(header.phoff) ||
      !ReadInto(fd, static_cast<uint32_t>(tableAddress), static_cast<uint32_t>(tableSize)))
    return -1;
  // The entries are taken out of the scratch table before loading, so a segment that
  // covers the scratch address cannot change the entries still to be walked.
  const std::vector<ElfProgramHeader> entries = ParseElfProgramHeaders(
      header, EeMemoryAt(static_cast<uint32_t>(tableAddress), static_cast<uint32_t>(tableSize)));
  // Every entry is checked before the first segment is written, so a bad last entry cannot leave
  // earlier ones half loaded. The lower bound keeps segments off the loader itself, which lives
  // below kProgramBase.
  const int check = CheckElfSegments(header, entries, static_cast<uint64_t>(size), kProgramBase,
                                     kProgramEnd);
  if (check != kElfOk) {
    EeDebugPrintf("loader: %s: %s\n", path, ElfCheckText(check));
    return -1;
  }
  for (const ElfProgramHeader& segment : entries) {
    if (segment.type != kElfLoadable) continue;
    if (fileXioLseek(fd, static_cast<int>(segment.offset), FIO_SEEK_SET) != static_cast<int>(segment.offset) ||
        !ReadInto(fd, segment.vaddr, segment.filesz))
      return -1;
    // Memory behind the file bytes must read as zero: 8 file bytes with memsz 0x20 clear 0x18
    // bytes. LoaderMain's earlier clearing is not enough, because the header and table have since
    // been written to the scratch area.
    if (segment.memsz > segment.filesz)
      std::memset(EeMemoryAt(segment.vaddr + segment.filesz, segment.memsz - segment.filesz), 0,
                  segment.memsz - segment.filesz);
  }
  *entry = header.entry;
  return 0;
}

}  // namespace

int ReadElfSegments(const char* path, uint32_t* entry) {
  *entry = 0;
  const int fd = fileXioOpen(path, FIO_O_RDONLY);
  if (fd < 0) return -1;
  uint32_t found = 0;
  const int result = ReadSegmentsFrom(fd, path, &found);
  fileXioClose(fd);
  if (result != 0) return -1;
  *entry = found;
  return 0;
}

int LoadElfAny(const char* path, uint32_t* entry, uint32_t* gp) {
  *entry = 0;
  *gp = 0;
  if (StartsWith(path, "pfs0") || StartsWith(path, "vmc")) {
    // Served through the extended file-I/O server, which the IOP's ELF loader cannot reach.
    if (ReadElfSegments(path, entry) != 0) *entry = 0;
  } else {
    // Only this route supplies a gp value; programs read by ReadElfSegments start with gp 0.
    t_ExecData data{};
    if (SifLoadElf(path, &data) == 0) {
      *entry = static_cast<uint32_t>(data.epc);
      *gp = static_cast<uint32_t>(data.gp);
    }
  }
  FlushCaches();
  if (*entry == 0) {
    *gp = 0;
    return -1;
  }
  return 1;
}

// "pfs0:/APPS/X.ELF" becomes "host:X.ELF"; "pfs0:X.ELF" has no slash, so the name is taken after
// the colon. The name is still read from path after out is overwritten, so the two must not
// overlap.
void TargetArgument(const char* path, char* out) {
  std::strncpy(out, path, kPathBytes - 1);
  out[kPathBytes - 1] = '\0';
  if (!StartsWith(path, "pfs0")) return;
  const char* name = std::strrchr(path, '/');
  if (name == nullptr) name = std::strrchr(path, ':');
  if (name == nullptr) return;
  std::strcpy(out, "host:");
  std::strncat(out, name + 1, kPathBytes - 1 - std::strlen(out));
}

int LoaderMain(int argc, char** argv) {
  SifInitRpc(0);
  std::memset(EeMemoryAt(kProgramBase, kProgramEnd - kProgramBase), 0, kProgramEnd - kProgramBase);
  if (argc != 2 || argv == nullptr || argv[0] == nullptr || argv[1] == nullptr)
    Halt("wrong argument count", "");
  char path[kPathBytes];
  char partition[kPathBytes];
  // An overlong path halts instead of being cut, since a cut path would name a different file.
  if (std::strlen(argv[0]) >= kPathBytes) Halt("path too long", "");
  std::strcpy(path, argv[0]);
  std::strncpy(partition, argv[1], kPathBytes - 1);
  partition[kPathBytes - 1] = '\0';  // kept, not used

  uint32_t entry = 0;
  uint32_t gp = 0;
  if (LoadElfAny(path, &entry, &gp) < 0) Halt("cannot load", path);

  char argument[kPathBytes];
  TargetArgument(argv[0], argument);
  // Covers what was written after the flush in LoadElfAny, the argument included.
  FlushCaches();
  // On the console the stack pointer is set to kLoaderStack here, below the loader's
  // own code, before the jump.
  char* targetArgv[1] = {argument};
  ExecPS2(reinterpret_cast<void*>(static_cast<uintptr_t>(entry)),
          reinterpret_cast<void*>(static_cast<uintptr_t>(gp)), 1, targetArgv);
  Halt("the program returned", path);
}
