/*
 * Saves the old contents of image ranges in a side file, so that an interrupted change of a card
 * image can be rolled back. A journal is encoded from the old bytes and put safely on disk before
 * the image is changed, then removed once the change is complete. If one is found later, it is
 * either written back into the image file or laid over a copy in memory. Both ways first decode
 * the whole journal and use none of it unless its hash, image size and ranges hold up.
 */
#include "console/devices/card_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/devices/folder_sync.h"
#include "console/devices/host_errors.h"
#include "main/platform/io_common.h"

namespace {

constexpr char kMagic[] = "KCJOURN1";
constexpr size_t kMagicBytes = 8;
constexpr size_t kHashBytes = 8;

// FNV-1a in 64 bits, used to recognise a journal that was cut short or damaged. The cast keeps
// bytes from 0x80 up from being sign-extended into the upper bits of the hash.
uint64_t Fnv1a(const char* bytes, size_t length) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Stores the low byte first, whatever the host's byte order: 0x0200 in 4 bytes becomes 00 02 00
// 00.
void PutLittle(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads a journal's fields in order; any read past the end marks it incomplete.
struct Reader {
  // Held by reference, so the string must outlive the reader and the pointers Take returns.
  const std::string& bytes;
  size_t at = 0;
  bool ok = true;
  uint64_t Little(int count) {
    // `at` never passes the size, so the subtraction cannot wrap. Once a read has failed, later
    // ones fail too, which lets callers read several fields and test ok once.
    if (!ok || bytes.size() - at < static_cast<size_t>(count)) {
      ok = false;
      return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    at += static_cast<size_t>(count);
    return value;
  }
  const char* Take(size_t count) {
    if (!ok || bytes.size() - at < count) {
      ok = false;
      return nullptr;
    }
    at += count;
    return bytes.data() + at - count;
  }
};

struct OldBytes {
  uint64_t offset;
  std::string bytes;
};

// The ranges a complete journal for an image of `imageSize` bytes holds; false when it
// is incomplete or does not belong to an image of that size.
bool DecodeCardJournal(const std::string& journal, uint64_t imageSize, std::vector<OldBytes>* ranges) {
  // The length test also keeps the subtraction below from wrapping.
  if (journal.size() < kMagicBytes + kHashBytes || std::memcmp(journal.data(), kMagic, kMagicBytes) != 0)
    return false;
  const size_t body = journal.size() - kHashBytes;
  Reader hash{journal, body};
  if (hash.Little(8) != Fnv1a(journal.data(), body)) return false;
  // The hash is cut off so that no field can be read from it, and so that the last check can
  // demand that nothing is left over.
  const std::string content = journal.substr(0, body);
  Reader in{content, kMagicBytes};
  const uint64_t size = in.Little(8);
  const uint64_t stride = in.Little(4);
  const uint64_t count = in.Little(4);
  // A stride of 0 would give empty blocks, and the loop below would never advance.
  if (!in.ok || size != imageSize || stride == 0) return false;
  for (uint64_t r = 0; r < count && in.ok; ++r) {
    OldBytes range{in.Little(8), {}};
    const uint64_t length = in.Little(8);
    // Written as a subtraction because offset + length could wrap: 16 plus 2^64 - 8 gives 8.
    // ApplyCardJournal relies on this check to stay inside its buffer.
    if (!in.ok || range.offset > imageSize || length > imageSize - range.offset) return false;
    while (in.ok && range.bytes.size() < length) {
      // The last block may be short: 1000 bytes at stride 528 are read as 528 and 472.
      const size_t block = static_cast<size_t>(std::min<uint64_t>(stride, length - range.bytes.size()));
      const uint64_t tag = in.Little(1);
      // Tag 1 repeats the bytes one stride back in the output, so a full stride must already be
      // there; tag 0 is followed by the block itself.
      if (tag == 1 && range.bytes.size() >= stride) {
        range.bytes.append(range.bytes, range.bytes.size() - stride, block);
      } else if (const char* literal = tag == 0 ? in.Take(block) : nullptr) {
        range.bytes.append(literal, block);
      } else {
        return false;
      }
    }
    ranges->push_back(std::move(range));
  }
  return in.ok && in.at == content.size();
}

// Returns 1 when the file was read, 0 when there is none, or a negative code.
int ReadWhole(const std::string& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : ConsoleErrorFromErrno(errno);
  struct stat info {};
  int rc = fstat(fd, &info) == 0 ? 1 : ConsoleErrorFromErrno(errno);
  if (rc > 0) bytes->resize(static_cast<size_t>(info.st_size));
  for (size_t done = 0; rc > 0 && done < bytes->size();) {
    const ssize_t got = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
    if (got <= 0) {
      bytes->resize(done);  // cut short: the hash says it is incomplete
      break;
    }
    done += static_cast<size_t>(got);
  }
  close(fd);
  return rc;
}

int ImageSize(int fd, uint64_t* size) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return ConsoleErrorFromErrno(errno);
  *size = static_cast<uint64_t>(info.st_size);
  return 0;
}

}  // namespace

int WriteImageRange(int fd, const char* bytes, size_t length, uint64_t offset) {
  for (size_t done = 0; done < length;) {
    const ssize_t put = pwrite(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    // A write that stores nothing is reported as a full disk, since trying again could loop
    // forever.
    if (put <= 0) return put == 0 ? -IO_ENOSPC : ConsoleErrorFromErrno(errno);
    done += static_cast<size_t>(put);
  }
  return 0;
}

std::string CardJournalPath(const std::string& image) { return image + ".kestrel-journal"; }

// `old` points to the start of the whole image, not of a range, and stride must not be 0. Repeated
// blocks shrink to one byte: 2048 equal bytes at stride 512 take 513 + 3 = 516 bytes.
std::string EncodeCardJournal(const char* old, uint64_t imageSize, uint32_t stride,
                              const std::vector<CardRange>& ranges) {
  std::string out(kMagic, kMagicBytes);
  PutLittle(&out, imageSize, 8);
  PutLittle(&out, stride, 4);
  PutLittle(&out, ranges.size(), 4);
  for (const CardRange& range : ranges) {
    PutLittle(&out, range.offset, 8);
    PutLittle(&out, range.length, 8);
    for (uint64_t at = 0; at < range.length; at += stride) {
      const size_t block = static_cast<size_t>(std::min<uint64_t>(stride, range.length - at));
      const char* here = old + range.offset + at;
      // The first block of a range is stored in full, because the decoder has nothing before it to
      // copy from.
      if (at >= stride && std::memcmp(here, here - stride, block) == 0) {
        out.push_back(1);
      } else {
        out.push_back(0);
        out.append(here, block);
      }
    }
  }
  PutLittle(&out, Fnv1a(out.data(), out.size()), 8);
  return out;
}

int WriteCardJournal(const std::string& image, const std::string& journal) {
  const std::string path = CardJournalPath(image);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ConsoleErrorFromErrno(errno);
  int rc = WriteImageRange(fd, journal.data(), journal.size(), 0);
  // The contents are synced first and the folder entry after them, so once this function returns 0
  // the journal survives a power loss and the image may be changed.
  if (rc == 0 && fdatasync(fd) != 0) rc = ConsoleErrorFromErrno(errno);
  if (close(fd) != 0 && rc == 0) rc = ConsoleErrorFromErrno(errno);
  if (rc == 0) rc = SyncFolderOf(path);
  if (rc < 0) unlink(path.c_str());  // the image is not touched: nothing to roll back
  return rc;
}

int RemoveCardJournal(const std::string& image) {
  const std::string path = CardJournalPath(image);
  // A journal that is already gone counts as removed. The folder sync matters: a journal that came
  // back after a crash would undo a finished change.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return ConsoleErrorFromErrno(errno);
  return SyncFolderOf(path);
}

// Patches only the caller's buffer; the image and the journal stay as they are. Returns 1 when old
// bytes were put in, 0 when there was no usable journal.
int ApplyCardJournal(const std::string& image, char* bytes, uint64_t size) {
  std::string journal;
  const int found = ReadWhole(CardJournalPath(image), &journal);
  if (found <= 0) return found;
  std::vector<OldBytes> ranges;
  if (!DecodeCardJournal(journal, size, &ranges)) return 0;
  for (const OldBytes& range : ranges) std::memcpy(bytes + range.offset, range.bytes.data(), range.bytes.size());
  return 1;
}

// Returns 1 after a rollback, 0 when there was nothing to roll back, or a negative code. fd must
// be open for writing.
int RecoverCardJournal(int fd, const std::string& image) {
  std::string journal;
  const int found = ReadWhole(CardJournalPath(image), &journal);
  if (found <= 0) return found;
  uint64_t size = 0;
  int rc = ImageSize(fd, &size);
  std::vector<OldBytes> ranges;
  if (rc < 0) return rc;
  // An incomplete journal was never followed by a change of the image.
  if (!DecodeCardJournal(journal, size, &ranges)) return RemoveCardJournal(image);
  for (const OldBytes& range : ranges)
    if (rc == 0) rc = WriteImageRange(fd, range.bytes.data(), range.bytes.size(), range.offset);
  // The image is synced before the journal goes. If the run stops in between, the journal is still
  // there and the next recovery writes the same bytes again.
  if (rc == 0 && fdatasync(fd) != 0) rc = ConsoleErrorFromErrno(errno);
  if (rc == 0) rc = RemoveCardJournal(image);
  return rc < 0 ? rc : 1;
}
