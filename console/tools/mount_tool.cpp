// `kestrel mount [-f] [-o ro] IMAGE DIR` and `kestrel mount [-f] [-o ro] IMAGE PART DIR`:
// a card image, or the file system of a disk image's partition, as a host folder
// (libfuse), on the same drivers as the console and the tools.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/frontend/subcommands.h"
#include "console/tools/card_memory_image.h"
#include "console/tools/mount_fuse_ops.h"
#include "console/tools/mount_open.h"
#include "console/tools/mount_request_loop.h"
#include "console/tools/mount_write_back.h"

namespace {

const char kHelp[] =
    "Usage: kestrel mount [-f] [-o ro] IMAGE DIR        a memory-card image\n"
    "       kestrel mount [-f] [-o ro] IMAGE PART DIR   a partition of a disk image\n"
    "\n"
    "Shows the files of a card image, or of a partition's file system, in the folder\n"
    "DIR, for any program of the host to read and change. Names follow the device: on a\n"
    "card at most 32 characters, printable ASCII only; on a partition at most 255 bytes.\n"
    "A card renames only within a folder (mv across folders copies). Times are kept in\n"
    "Japan time and shown in the host's time zone.\n"
    "\n"
    "  -f      stay in the foreground (Ctrl+C unmounts)\n"
    "  -o ro   read-only\n"
    "\n"
    "The image is locked while it is mounted: the console and the tools refuse it\n"
    "meanwhile, and a mount refuses an image they use. A card's changes reach the image\n"
    "file within a second of closing a file, at once on fsync, and at the unmount.\n"
    "fusermount3 -u DIR unmounts; the mount program then writes back what is left and\n"
    "ends. Exit status: 0 when everything reached the host's disk, 1 on failure (the\n"
    "message says why), 2 for wrong arguments.\n";

struct MountRequest {
  bool foreground = false;
  bool readOnly = false;
  std::string image;
  std::string partition;  // empty for a card
  std::string folder;
};

// Returns the exit status for wrong arguments, so Parse can print and fail in one statement.
int Usage(const char* what) {
  std::fprintf(stderr, "kestrel mount: %s\nTry 'kestrel mount --help'.\n", what);
  return 2;
}

// 0 with *request set, 2 after a message.
int Parse(int argc, char** argv, MountRequest* request) {
  // Operands are collected apart from the options, so options may stand before, between or after
  // them.
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-f") {
      request->foreground = true;
    } else if (arg == "-o") {
      if (i + 1 >= argc) return Usage("-o needs an option (ro or rw)");
      // Stepping i here keeps the option's value from being read again as an operand. "rw" changes
      // nothing, so "-o ro -o rw" stays read-only.
      const std::string option = argv[++i];
      if (option == "ro") request->readOnly = true;
      else if (option != "rw") return Usage(("unknown mount option: " + option).c_str());
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option: " + arg).c_str());
    } else {
      // A lone "-" also lands here, as an operand.
      rest.push_back(arg);
    }
  }
  if (rest.size() != 2 && rest.size() != 3) return Usage("needs IMAGE DIR, or IMAGE PART DIR");
  request->image = rest[0];
  // The count decides the form: "disk.img PART DIR" sets the partition to PART, while "card.img
  // DIR" leaves it empty, which makes Serve open a card.
  request->partition = rest.size() == 3 ? rest[1] : "";
  request->folder = rest.back();
  return 0;
}

// Where the background mount tells the command that started it how the mount went.
struct Starter {
  // -1 when nobody waits for a verdict: in the foreground, or once it has been sent.
  int pipe = -1;
};

// Sends at most one byte: the pipe is closed and reset to -1, so a later call does nothing.
void Report(Starter& starter, char status) {
  if (starter.pipe < 0) return;
  (void)!write(starter.pipe, &status, 1);
  close(starter.pipe);
  starter.pipe = -1;
}

// Runs the mount in a child of its own and returns its verdict on the mount (the
// child's status byte), so that a failed mount still fails the command.
int Background(Starter* starter) {
  int ends[2];
  // Close-on-exec keeps the write end out of programs the child starts; a copy held there would
  // leave the parent waiting after the child had died.
  if (pipe2(ends, O_CLOEXEC) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(ends[0]);
    starter->pipe = ends[1];
    // A session of its own keeps the terminal's Ctrl+C and hangup away from the background mount.
    setsid();
    return -1;  // the child goes on
  }
  // With its own copy of the write end still open, the parent would never see end of file if the
  // child died without reporting.
  close(ends[1]);
  char status = 1;
  // End of file without a byte means the child ended before its verdict, which counts as a
  // failure.
  if (read(ends[0], &status, 1) != 1) status = 1;
  close(ends[0]);
  return status;
}

// Called only after the verdict is sent, since messages about a failed mount still need the
// terminal's stderr.
void Detach() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  close(null);
  // Leaving the starting directory keeps this process from holding that file system busy.
  if (chdir("/") != 0) return;
}

int Serve(const MountRequest& request, Starter& starter) {
  struct stat folder {};
  // Checked before the image is opened, so a mistyped folder takes no lock and starts no driver.
  if (stat(request.folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    std::fprintf(stderr, "kestrel mount: %s: no such folder\n", request.folder.c_str());
    return 1;
  }
  MountedVolume volume;
  const int opened = request.partition.empty()
                         ? OpenCardVolume(request.image, request.readOnly, &volume)
                         : OpenPartitionVolume(request.image, request.partition, request.readOnly, &volume);
  if (opened != 0) return 1;
  const fuse_operations ops = MountOperations(&volume);
  const std::string name = "fsname=kestrel:" + request.image;
  // The list holds bare pointers, so name has to outlive its use by fuse_new.
  std::vector<const char*> argv = {"kestrel", "-o", name.c_str(), "-o", "subtype=kestrel"};
  if (request.readOnly) argv.insert(argv.end(), {"-o", "ro"});
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), const_cast<char**>(argv.data()));
  fuse* session = fuse_new(&args, &ops, sizeof ops, nullptr);
  fuse_opt_free_args(&args);
  // Ctrl+C and the like end the mount cleanly from the moment the folder is mounted.
  if (session != nullptr) fuse_set_signal_handlers(fuse_get_session(session));
  if (session == nullptr || fuse_mount(session, request.folder.c_str()) != 0) {
    std::fprintf(stderr, "kestrel mount: %s: cannot mount there (is /dev/fuse usable and fusermount3 "
                         "installed?)\n", request.folder.c_str());
    if (session != nullptr) {
      fuse_remove_signal_handlers(fuse_get_session(session));
      fuse_destroy(session);
    }
    CloseVolume(&volume);
    return 1;
  }
  // Begun only once the folder is mounted, so the failure path above has no write-backs to stop.
  StartWriteBacks(&volume);
  if (starter.pipe >= 0) {
    // Lets the starting command exit with 0 while this process goes on serving.
    Report(starter, 0);
    Detach();
  }
  ServeRequests(session);
  fuse_remove_signal_handlers(fuse_get_session(session));
  // The order of the shutdown matters: unmounting ends the host's access, closing the leftover
  // files completes them on the device, the last write-back then sees their final state, and only
  // after that does CloseVolume unmount the device and give up the image's lock.
  fuse_unmount(session);
  CloseOpenFiles();
  const bool written = StopWriteBacks();
  CloseVolume(&volume);
  fuse_destroy(session);
  // CloseVolume leaves the volume's kind in place, so it can still be read here. A writable card
  // must also pass MemoryImageWritten; a partition is judged by the write-back result alone.
  if (!written || (volume.kind == MountKind::kCard && !request.readOnly && !MemoryImageWritten())) {
    std::fprintf(stderr, "kestrel mount: %s: the changes could not all be written back to the image "
                         "(is the host's disk full?)\n", request.image.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int MountToolMain(int argc, char** argv) {
  // Looked for ahead of parsing, so --help works even beside arguments that Parse would reject.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  MountRequest request;
  if (Parse(argc, argv, &request) != 0) return 2;
  Starter starter;
  if (!request.foreground) {
    // Forks before Serve opens the image, so the drivers and the session are set up in the process
    // that goes on serving.
    const int verdict = Background(&starter);
    // The parent gets 0 or more and exits with it; the child gets -1 and falls through to Serve.
    if (verdict >= 0) return verdict;
  }
  const int rc = Serve(request, starter);
  // Reaches the waiting command only if Serve failed before mounting; after a successful mount the
  // pipe is already -1.
  Report(starter, static_cast<char>(rc));
  return rc;
}
