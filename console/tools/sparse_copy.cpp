/*
 * Walks the source range with SEEK_DATA and SEEK_HOLE and hands only the data runs to CopyData, so
 * nothing is written to the target where the source has a hole. CopyData tries copy_file_range
 * first and finishes with pread and pwrite. Reads and writes use explicit offsets, but the lseek
 * calls do move the source descriptor's position.
 */
#include "console/tools/sparse_copy.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr uint64_t kPiece = 64ull << 20;  // progress is told at least this often

// Copies [at, at + length) of data, by the kernel when it can.
int CopyData(int from, uint64_t at, int to, uint64_t toAt, uint64_t length) {
  // Static, so one refusal by the kernel turns later calls to plain reads and writes as well,
  // whatever files they copy.
  static bool kernelCopy = true;
  while (length > 0 && kernelCopy) {
    off64_t in = static_cast<off64_t>(at), out = static_cast<off64_t>(toAt);
    const ssize_t n = copy_file_range(from, &in, to, &out, static_cast<size_t>(length), 0);
    // These errors are taken to mean that the kernel cannot copy between these files. The offsets
    // already count what was copied, so the loop below carries on from there.
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
      kernelCopy = false;
      break;
    }
    if (n < 0) return -1;
    if (n == 0) {
      errno = EIO;  // the source ended early
      return -1;
    }
    at += static_cast<uint64_t>(n);
    toAt += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  // Holds 4 MiB, or nothing when the kernel has copied everything.
  std::vector<char> buffer(length > 0 ? 1 << 22 : 0);
  while (length > 0) {
    const size_t want = length < buffer.size() ? static_cast<size_t>(length) : buffer.size();
    const ssize_t got = pread(from, buffer.data(), want, static_cast<off_t>(at));
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return -1;
    }
    // pwrite may take fewer bytes than it was given, so the rest is offered again.
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = pwrite(to, buffer.data() + put, static_cast<size_t>(got - put), static_cast<off_t>(toAt + put));
      if (n <= 0) return -1;
      put += n;
    }
    at += static_cast<uint64_t>(got);
    toAt += static_cast<uint64_t>(got);
    length -= static_cast<uint64_t>(got);
  }
  return 0;
}

}  // namespace

int CopyFileRange(int from, uint64_t fromOffset, int to, uint64_t toOffset, uint64_t length,
                  const std::function<void(uint64_t)>& copied) {
  const uint64_t end = fromOffset + length;
  for (uint64_t at = fromOffset; at < end;) {
    const uint64_t pieceEnd = end - at < kPiece ? end : at + kPiece;
    // The data in this piece: from the next data on, up to the next hole.
    off_t data = lseek(from, static_cast<off_t>(at), SEEK_DATA);
    // ENXIO means that no data follows, so the rest of the piece is treated as a hole.
    if (data < 0 && errno != ENXIO) return -1;
    if (data < 0 || static_cast<uint64_t>(data) > pieceEnd) data = static_cast<off_t>(pieceEnd);
    off_t hole = static_cast<uint64_t>(data) < pieceEnd ? lseek(from, data, SEEK_HOLE) : data;
    if (hole < 0) return -1;
    if (static_cast<uint64_t>(hole) > pieceEnd) hole = static_cast<off_t>(pieceEnd);
    // The target keeps the same distance from its start: with a range from 1000 copied to 5000,
    // data found at 1200 goes to 5200.
    if (hole > data && CopyData(from, static_cast<uint64_t>(data), to, toOffset + (data - fromOffset),
                                static_cast<uint64_t>(hole - data)) != 0)
      return -1;
    // Counts the skipped hole along with the data after it, so the reports of a complete copy add
    // up to length.
    copied(static_cast<uint64_t>(hole) - at);
    at = static_cast<uint64_t>(hole);
  }
  return 0;
}
