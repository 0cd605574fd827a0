/*
 * Copies the built-in loader into low EE memory and jumps to it with a program's path and
 * partition as arguments. For a program on a hard disk partition, StartWithLoader first mounts
 * that partition and gives the fakehost module the program's folder. Both steps talk to the IOP,
 * so they come before the RPC link is closed.
 */
#include "main/launch/start_with_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "loader/elf_image.h"
#include "loader/loader_image.h"
#include "main/browser/device_io/device_io.h"
#include "main/data/builtin_modules.h"
#include "main/platform/ee_debug.h"
#include "main/platform/ee_memory.h"
#include "main/platform/filexio.h"
#include "main/platform/kernel.h"
#include "main/platform/sifrpc.h"

namespace {

constexpr int kPathBytes = 1025;
constexpr int kMountReadOnly = 1;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Mounts the partition read-only on pfs0:, unmounting slot 0 once when the first try fails.
bool MountForProgram(const char* partition) {
  if (fileXioMount("pfs0:", partition, kMountReadOnly) >= 0) return true;
  UnmountPartitionSlot(0);
  return fileXioMount("pfs0:", partition, kMountReadOnly) >= 0;
}

}  // namespace

void ProgramFolder(const char* fullPath, char* out) {
  const char* slash = std::strrchr(fullPath, '/');
  if (slash == nullptr) {
    std::strcpy(out, "pfs0:");
    return;
  }
  size_t length = static_cast<size_t>(slash - fullPath) + 1;
  // Leaves room for the NUL: at most 1024 bytes of folder in a 1025-byte buffer.
  if (length > kPathBytes - 1) length = kPathBytes - 1;
  std::memcpy(out, fullPath, length);
  out[length] = '\0';
}

int PlaceLoaderImage(unsigned int* entry) {
  *entry = 0;
  // Checked before parsing, so that the header is read from inside the image.
  if (loaderImageSize < kElfHeaderSize) return -1;
  const ElfHeader header = ParseElfHeader(loaderImage);
  if (!header.magic || header.phentsize < kElfProgramHeaderSize ||
      header.phoff + ElfHeaderTableSize(header) > loaderImageSize)
    return -1;
  const std::vector<ElfProgramHeader> entries =
      ParseElfProgramHeaders(header, loaderImage + header.phoff);
  // All segments are checked before the first copy, so a refused image leaves EE memory as it was.
  if (CheckElfSegments(header, entries, loaderImageSize, kLoaderBase, kLoaderEnd) != kElfOk)
    return -1;
  for (const ElfProgramHeader& segment : entries) {
    if (segment.type != kElfLoadable) continue;
    unsigned char* target = EeMemoryAt(segment.vaddr, segment.memsz);
    std::memcpy(target, loaderImage + segment.offset, segment.filesz);
    // Memory behind the file's bytes must start as zero: filesz 0x100 with memsz 0x300 clears
    // 0x200 bytes.
    std::memset(target + segment.filesz, 0, segment.memsz - segment.filesz);
  }
  *entry = header.entry;
  return 0;
}

void StartWithLoader(const char* fullPath, const char* partition) {
  char path[kPathBytes];
  char part[kPathBytes];
  std::snprintf(path, sizeof path, "%s", fullPath);
  std::snprintf(part, sizeof part, "%s", partition);

  if (StartsWith(part, "hdd0:") && StartsWith(path, "pfs0:")) {
    if (!MountForProgram(part)) return;
    // From here "host:" on the IOP leads into the program's folder. The argument block
    // is the folder text without a terminating NUL.
    char folder[kPathBytes];
    ProgramFolder(path, folder);
    int result = 0;
    SifExecModuleBuffer(fakehostImage.data, fakehostImage.size,
                        static_cast<unsigned>(std::strlen(folder)), folder, &result);
  }

  unsigned int entry = 0;
  // Done while the RPC link is still open, so a refused image returns before anything is shut
  // down.
  if (PlaceLoaderImage(&entry) != 0) {
    EeDebugPrintf("StartWithLoader: the loader image does not fit\n");
    return;
  }
  fileXioExit();
  SifInitRpc(0);
  SifExitRpc();
  // The loader was copied as data, so it has to be written back to main memory before the jump;
  // otherwise the CPU could fetch old bytes as instructions.
  FlushCache(WRITEBACK_DCACHE);
  FlushCache(INVALIDATE_ICACHE);
  char* argv[2] = {path, part};
  ExecPS2(reinterpret_cast<void*>(static_cast<uintptr_t>(entry)), nullptr, 2, argv);
}
