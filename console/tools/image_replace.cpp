#include "console/tools/image_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/devices/host_errors.h"
#include "main/platform/io_common.h"

namespace {

// The name of the new image while it is written: hidden, beside the image.
std::string ScratchName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".kestrel-new";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int WriteAll(int fd, const char* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t put = write(fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? ConsoleErrorFromErrno(errno) : -IO_EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// The host's reason as the result: a full disk stays -IO_ENOSPC, anything else is -IO_EIO.
int Failure(int code) { return code == -IO_ENOSPC ? code : -IO_EIO; }

}  // namespace

int ReplaceImageFile(const std::string& path, const char* bytes, size_t size, ImageRelock relock,
                     int* heldFd) {
  struct stat old {};
  const bool had = stat(path.c_str(), &old) == 0;
  const mode_t mode = had ? (old.st_mode & 07777) : 0644;
  const std::string scratch = ScratchName(path);
  unlink(scratch.c_str());  // left by an earlier run that was stopped
  const int fd = open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Failure(ConsoleErrorFromErrno(errno));
  int rc = relock != nullptr ? relock(fd) : 0;
  if (rc == 0) rc = WriteAll(fd, bytes, size);
  if (rc == 0 && fchmod(fd, mode) != 0) rc = ConsoleErrorFromErrno(errno);
  // The owner stays too where this program may set it (run as root on a user's image);
  // elsewhere the new file is the user's own already.
  if (rc == 0 && had) (void)!fchown(fd, old.st_uid, old.st_gid);
  if (rc == 0 && fsync(fd) != 0) rc = ConsoleErrorFromErrno(errno);
  if (rc == 0 && rename(scratch.c_str(), path.c_str()) != 0) rc = ConsoleErrorFromErrno(errno);
  if (rc != 0) {
    unlink(scratch.c_str());
    close(fd);
    return Failure(rc);
  }
  // The rename itself reaches the disk with the folder.
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool folderSynced = folder >= 0 && fsync(folder) == 0;
  if (folder >= 0) close(folder);
  if (relock != nullptr && heldFd != nullptr) {
    if (*heldFd >= 0) close(*heldFd);
    *heldFd = fd;
  } else {
    close(fd);
  }
  return folderSynced ? 0 : -IO_EIO;
}
