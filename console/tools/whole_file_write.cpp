/*
 * Replaces a local file by filling a scratch file in the same folder, syncing it and renaming it
 * over the target, with errno carrying the cause of a failure into the message.
 */
#include "console/tools/whole_file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool Fail(std::string* why, const std::string& what) {
  *why = what + " (" + std::strerror(errno) + ")";
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a.bin" gives ".", "/a.bin" gives "/" and "x/a.bin" gives "x".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
  const std::string partial = path + ".kestrel-part";
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(why, "cannot create " + partial);
  size_t done = 0;
  errno = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  // A write that returns 0 sets no errno, so EIO becomes the reason for the short file.
  if (done != bytes.size() && errno == 0) errno = EIO;
  // The cause is kept in `error` because close and unlink may overwrite errno before Fail reads
  // it.
  int error = done == bytes.size() && fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(partial.c_str());
    errno = error;
    return Fail(why, "cannot write " + path);
  }
  if (rename(partial.c_str(), path.c_str()) != 0) {
    // Fail comes before unlink, which may change errno.
    const bool failed = Fail(why, "cannot give the archive its name " + path);
    unlink(partial.c_str());
    return failed;
  }
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);  // the new name reaches the disk too
    close(folder);
  }
  return true;
}
