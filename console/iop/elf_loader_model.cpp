/*
 * Loads a program file from a device into EE memory in three steps. The whole file is read into a
 * buffer, the buffer's header and segment table are checked, and only then are the loadable
 * segments copied to their addresses. Because every check comes before the first copy, a refused
 * file changes nothing in EE memory. The caller gets the entry address, or a negative error code.
 */
#include "console/iop/elf_loader_model.h"

#include <cstring>

#include "console/iop/iop_lock.h"
#include "iop/platform/iomanx.h"
#include "loader/loader_image.h"
#include "main/platform/ee_memory.h"
#include "main/platform/loadfile.h"

int ReadDeviceFile(const std::string& path, std::vector<unsigned char>* bytes) {
  // Held across open, seeks, reads and close, so no other IOP request comes between them. The
  // iomanX calls take the same lock again inside it.
  IopLockGuard iop;
  const int fd = iomanX_open(path.c_str(), FIO_O_RDONLY);
  if (fd < 0) return fd;
  const int size = iomanX_lseek(fd, 0, FIO_SEEK_END);
  int result = size < 0 ? size : 0;
  // A file to be loaded cannot be larger than EE memory; a size a damaged directory
  // gives (up to 2 GiB) is refused before anything is allocated.
  if (result == 0 && static_cast<uint32_t>(size) > kEeMemorySize) result = -IO_EFBIG;
  if (result == 0 && iomanX_lseek(fd, 0, FIO_SEEK_SET) != 0) result = -IO_EIO;
  if (result == 0) {
    bytes->assign(static_cast<size_t>(size), 0);
    int done = 0;
    while (done < size) {
      // A driver may return fewer bytes than asked, so the loop goes on from done. An early end of
      // file counts as an error, since the size promised more.
      const int got = iomanX_read(fd, bytes->data() + done, size - done);
      if (got <= 0) {
        result = -IO_EIO;
        break;
      }
      done += got;
    }
  }
  iomanX_close(fd);
  return result;
}

int ParseElfFile(const std::vector<unsigned char>& bytes, ElfHeader* header,
                 std::vector<ElfProgramHeader>* entries) {
  if (bytes.size() < kElfHeaderSize) return kElfNotElf;
  *header = ParseElfHeader(bytes.data());
  if (!header->magic) return kElfNotElf;
  if (header->phnum == 0 || header->phentsize < kElfProgramHeaderSize) return kElfBadHeaderTable;
  if (header->phoff + ElfHeaderTableSize(*header) > bytes.size()) return kElfTablePastEnd;
  *entries = ParseElfProgramHeaders(*header, bytes.data() + header->phoff);
  // The console's kernel and the loader occupy the memory below kProgramBase.
  return CheckElfSegments(*header, *entries, bytes.size(), kProgramBase, kProgramEnd);
}

int SifLoadElf(const char* path, t_ExecData* data) {
  if (path == nullptr || data == nullptr) return -IO_EINVAL;
  std::vector<unsigned char> bytes;
  const int read = ReadDeviceFile(path, &bytes);
  if (read < 0) return read;
  ElfHeader header{};
  std::vector<ElfProgramHeader> entries;
  if (ParseElfFile(bytes, &header, &entries) != kElfOk) return -IO_EINVAL;
  for (const ElfProgramHeader& segment : entries) {
    if (segment.type != kElfLoadable) continue;
    unsigned char* target = EeMemoryAt(segment.vaddr, segment.memsz);
    std::memcpy(target, bytes.data() + segment.offset, segment.filesz);
    // The part of a segment that the file does not hold must start as zero: filesz 0x300 and memsz
    // 0x500 clear the last 0x200 bytes.
    std::memset(target + segment.filesz, 0, segment.memsz - segment.filesz);
  }
  data->epc = static_cast<int>(header.entry);
  data->gp = 0;
  data->sp = 0;
  data->dummy = 0;
  return 0;
}
