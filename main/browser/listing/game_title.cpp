/*
 * Finds the title of a save by reading forward through a byte source. ReadGameTitle turns the
 * browser folder and entry into a device path and picks a reader by the kind of entry and its
 * extension; ReadFileTitle opens the file and runs that reader on it. The readers use just the
 * read and skip calls of TitleSource, so the same code works on a device handle and on bytes in
 * memory. They need a source standing at its first byte, and they empty the title first, so that a
 * failure leaves an empty string.
 */
#include "main/browser/listing/game_title.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/file_list.h"
#include "main/browser/fileops/op_paths.h"
#include "main/browser/saves/save_title.h"
#include "main/config/settings.h"

namespace {

constexpr int kIconSysTitleOffset = 192;
constexpr int kPsuHeaderSize = 512;
constexpr int kPsuNameOffset = 64;
constexpr int kPsuDataAlignment = 1024;
constexpr int kPs1BlockSize = 8192;
constexpr int kPs1TitleOffset = 4;

// Least significant byte first: 00 04 00 00 gives 1024. The top byte is made unsigned before the
// shift, because 0x80 or more would not fit a signed int.
uint32_t Word32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A short read counts as a failure, so a truncated file never yields half a header.
bool ReadExactly(const TitleSource& source, void* buffer, int length) {
  return source.read(source.context, buffer, length) == length;
}

int Fail(char* title) {
  title[0] = '\0';
  return -1;
}

// The 64 title bytes at the reader's position; the title always ends after them.
int TakeTitle(const TitleSource& source, char* title) {
  // A short read may already have put bytes into title, which Fail hides again. The buffer needs
  // 65 bytes: 64 for the title and one for the NUL.
  if (!ReadExactly(source, title, kTitleBytes)) return Fail(title);
  title[kTitleBytes] = '\0';
  return 0;
}

// A title source over a device handle.
struct HandleSource {
  DevHandle handle;
};

int HandleRead(void* context, void* buffer, int length) {
  return DevRead(static_cast<HandleSource*>(context)->handle, buffer, length);
}

int HandleSkip(void* context, int count) {
  return DevSeek(static_cast<HandleSource*>(context)->handle, count, FIO_SEEK_CUR) < 0 ? -1 : 0;
}

// Differs from the readers' -1, so that ReadGameTitle can tell a missing icon.sys from one without
// a usable title.
constexpr int kNotOpened = -2;

// Opens path and runs the reader on it; kNotOpened when it does not open.
int ReadFileTitle(const char* path, int (*reader)(const TitleSource&, char*), char* title) {
  char devicePath[kPathSize];
  std::snprintf(devicePath, sizeof devicePath, "%s", path);
  HostSeparators(devicePath);
  HandleSource handle{DevOpen(devicePath, FIO_O_RDONLY)};
  if (handle.handle < 0) {
    Fail(title);
    return kNotOpened;
  }
  const int size = DevSeek(handle.handle, 0, FIO_SEEK_END);
  // The readers count their offsets from the first byte, so the position must go back after the
  // size was measured.
  DevSeek(handle.handle, 0, FIO_SEEK_SET);
  const TitleSource source{&handle, HandleRead, HandleSkip, size};
  // With a negative size the reader is not run, but the handle is still closed below.
  const int result = size < 0 ? Fail(title) : reader(source, title);
  DevClose(handle.handle);
  return result;
}

int MemoryRead(void* context, void* buffer, int length) {
  auto* cursor = static_cast<MemoryCursor*>(context);
  if (length < 0) return -1;
  // Negative when a skip went past the end; the read then gives 0 bytes.
  const int64_t left = cursor->size - cursor->position;
  const int take = left <= 0 ? 0 : (left < length ? static_cast<int>(left) : length);
  if (take > 0) std::memcpy(buffer, cursor->data + cursor->position, static_cast<size_t>(take));
  cursor->position += take;
  return take;
}

int MemorySkip(void* context, int count) {
  auto* cursor = static_cast<MemoryCursor*>(context);
  if (count < 0) return -1;
  // Skipping past the end succeeds here, and the next read reports the end.
  cursor->position += count;
  return 0;
}

}  // namespace

// The source keeps the cursor's address, so the cursor must outlive it; reads and skips move that
// cursor.
TitleSource MemoryTitleSource(MemoryCursor& cursor) { return {&cursor, MemoryRead, MemorySkip, cursor.size}; }

int TitleFromIconSys(const TitleSource& source, char* title) {
  title[0] = '\0';
  if (source.size <= 256) return Fail(title);
  if (source.skip(source.context, kIconSysTitleOffset) < 0) return Fail(title);
  return TakeTitle(source, title);
}

int TitleFromPsu(const TitleSource& source, char* title) {
  title[0] = '\0';
  unsigned char header[kPsuHeaderSize];
  if (!ReadExactly(source, header, kPsuHeaderSize)) return Fail(title);
  // In the first header this word is the member count; at the same offset in a member's header it
  // is the data size.
  const uint32_t members = Word32(header + 4);
  // A member count beyond what the file can hold ends at the first short read.
  for (uint32_t member = 0; member < members; ++member) {
    if (!ReadExactly(source, header, kPsuHeaderSize)) return Fail(title);
    char name[33];
    // A name that fills all 32 bytes has no NUL of its own.
    std::memcpy(name, header + kPsuNameOffset, 32);
    name[32] = '\0';
    if (std::strcmp(name, "icon.sys") == 0) {
      if (source.skip(source.context, kIconSysTitleOffset) < 0) return Fail(title);
      return TakeTitle(source, title);
    }
    const uint32_t size = Word32(header + 4);
    // Data is padded to whole 1024-byte units: 1500 becomes 2048, 1024 stays, 0 stays 0. The sum
    // is done in 64 bits because a size near 4 GB would wrap in 32.
    const uint64_t padded = (static_cast<uint64_t>(size) + kPsuDataAlignment - 1) / kPsuDataAlignment * kPsuDataAlignment;
    if (padded > static_cast<uint64_t>(source.size)) return Fail(title);
    if (padded > 0 && source.skip(source.context, static_cast<int>(padded)) < 0) return Fail(title);
  }
  return Fail(title);
}

int TitleFromPs1Save(const TitleSource& source, char* title) {
  title[0] = '\0';
  // Only whole blocks pass, at least one: 8192 and 16384 do, 0 and 8193 do not.
  if (source.size < kPs1BlockSize || source.size % kPs1BlockSize != 0) return Fail(title);
  unsigned char magic[kPs1TitleOffset];
  // Four bytes are read though two are compared, which leaves the reader at offset 4, where the
  // title starts.
  if (!ReadExactly(source, magic, kPs1TitleOffset) || magic[0] != 'S' || magic[1] != 'C') return Fail(title);
  return TakeTitle(source, title);
}

int ReadGameTitle(const char* folderPath, const FileEntry& entry, char* title) {
  title[0] = '\0';
  if (folderPath[0] == '\0' || std::strcmp(folderPath, "hdd0:/") == 0) return -1;
  char folder[kPathSize];
  if (std::strncmp(folderPath, "hdd0:/", 6) == 0) {
    char partition[kPathSize];
    const char* rest = nullptr;
    if (!SplitPartitionPath(folderPath, partition, &rest)) return -1;
    const int slot = MountPartition(partition);
    if (slot < 0) return -1;
    // With slot 0, "hdd0:/PART/SAVES/" becomes "pfs0:/SAVES/". The folder must keep its final
    // slash, since entry names are appended directly.
    std::snprintf(folder, sizeof folder, "pfs%d:/%s", slot, rest);
  } else {
    std::snprintf(folder, sizeof folder, "%s", folderPath);
  }
  char path[kPathSize];
  if (IsFolder(entry)) {
    std::snprintf(path, sizeof path, "%s%s/icon.sys", folder, entry.name);
    const int fromIconSys = ReadFileTitle(path, TitleFromIconSys, title);
    // An icon.sys that opens decides the result, even a failed one; only a missing file leads on
    // to the PS1 name.
    if (fromIconSys != kNotOpened) return fromIconSys;
    // Without icon.sys: a PS1 save folder holds a file of its own name.
    std::snprintf(path, sizeof path, "%s%s/%s", folder, entry.name, entry.name);
    return ReadFileTitle(path, TitleFromPs1Save, title) == 0 ? 0 : -1;
  }
  std::snprintf(path, sizeof path, "%s%s", folder, entry.name);
  if (HasPackedSaveExtension(entry.name)) {
    // This path does not pass through ReadFileTitle, which converts the separators for the other
    // readers.
    HostSeparators(path);
    return TitleFromSaveArchive(path, title) == 0 ? 0 : -1;
  }
  // Everything that is not a .psu is tried as a PS1 save; the block size and the "SC" check turn
  // other files away.
  const int result = HasExtension(entry.name, "psu") ? ReadFileTitle(path, TitleFromPsu, title)
                                                     : ReadFileTitle(path, TitleFromPs1Save, title);
  return result == 0 ? 0 : -1;
}
