/*
 * Collects finished pieces in a batch, syncs their data together, then renames each to its final
 * name. A copy calls LocalCopyStarting before writing and LocalCopyDone after; a last
 * FinishLocalCopies is needed for a batch still below its limits. Finishing or dropping empties
 * the shared LocalCopies, so it can be used again.
 */
#include "console/tools/local_copies.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kBatchFiles = 512;
constexpr uint64_t kBatchBytes = 256ull << 20;

// Syncs the file system that holds the file (one call for every file of the batch).
bool SyncHolding(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = syncfs(fd) == 0 && fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace

std::string LocalPartName(const std::string& local) { return local + ".kestrel-part"; }

bool LocalCopyStarting(LocalCopies& copies, const std::string& local) {
  // With "a" pending, a copy to "a.kestrel-part" would overwrite the piece waiting to become "a".
  if (copies.names.count(local) == 0 && copies.names.count(LocalPartName(local)) == 0) return true;
  return FinishLocalCopies(copies);
}

bool LocalCopyDone(LocalCopies& copies, const std::string& local, uint64_t bytes) {
  copies.pending.emplace_back(LocalPartName(local), local);
  copies.names.insert(local);
  copies.names.insert(LocalPartName(local));
  copies.bytes += bytes;
  // Either limit ends the batch: the 512th file, or a single file of 256 MiB.
  if (copies.pending.size() < kBatchFiles && copies.bytes < kBatchBytes) return true;
  return FinishLocalCopies(copies);
}

bool FinishLocalCopies(LocalCopies& copies) {
  bool ok = true;
  if (!copies.pending.empty() && !SyncHolding(copies.pending.front().first)) {
    // Saved first, since printing may change errno.
    const int error = errno;
    for (const auto& [part, local] : copies.pending)
      std::fprintf(stderr, "kestrel hdd: get: cannot write %s: %s (the data did not reach the disk)\n",
                   local.c_str(), std::strerror(error));
    DropLocalCopies(copies);
    return false;
  }
  for (const auto& [part, local] : copies.pending) {
    // Replaces an existing file of that name; one failed rename does not stop the others.
    if (std::rename(part.c_str(), local.c_str()) == 0) continue;
    std::fprintf(stderr, "kestrel hdd: get: cannot write %s: %s\n", local.c_str(), std::strerror(errno));
    std::remove(part.c_str());
    ok = false;
  }
  // The new names reach the disk too.
  if (ok && !copies.pending.empty() && !SyncHolding(copies.pending.front().second)) ok = false;
  copies.pending.clear();
  copies.names.clear();
  copies.bytes = 0;
  return ok;
}

void DropLocalCopies(LocalCopies& copies) {
  for (const auto& [part, local] : copies.pending) std::remove(part.c_str());
  copies.pending.clear();
  copies.names.clear();
  copies.bytes = 0;
}
