// `kestrel mount` as users run it: real processes, real host programs (cp, rsync, mv,
// rm, touch, dd) on the mounted folder, and the image checked by the tools afterwards.
// Runs only where FUSE can be used (/dev/fuse opens and fusermount3 is installed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/devices/card_journal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

// Runs a shell command: its exit status, with standard output and error in `out`.
ToolRun Shell(const std::string& command) {
  ToolRun run;
  if (std::FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

std::string WhyFuseCannotRun() {
#ifndef KESTREL_HAVE_FUSE
  return "kestrel was built without libfuse3";
#else
  const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return "/dev/fuse cannot be opened here";
  close(fd);
  if (Shell("command -v fusermount3").code != 0) return "fusermount3 is not installed";
  return "";
#endif
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

bool Mounted(const std::string& folder) {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, rest;
  while (mounts >> device >> point && std::getline(mounts, rest))
    if (point == folder) return true;
  return false;
}

// Whether nobody holds a lock on the image: the mount program has ended (it holds its
// lock to its last write-back).
bool ImageFree(const std::string& image) {
  const int fd = open(image.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  const bool free = fcntl(fd, F_OFD_SETLK, &lock) == 0;
  close(fd);
  return free;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  const auto end = Clock::now() + kDeadline;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The mount program serving `image`: a kestrel whose arguments are "mount" ... image.
pid_t MountPid(const std::string& image) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    if (args.size() >= 4 && args[0] == KESTREL_BINARY && args[1] == "mount" &&
        std::find(args.begin(), args.end(), image) != args.end())
      return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

// The lines of a text in sorted order (a copy's order follows the host folder's).
std::string SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line;
  return sorted;
}

std::string TreeDiff(const std::string& a, const std::string& b) {
  const ToolRun diff = Shell("diff -r " + Quoted(a) + " " + Quoted(b));
  return diff.code == 0 ? "" : diff.out.empty() ? "differ" : diff.out;
}

struct MountTool : ::testing::Test {
  TempFolder scratch;
  std::string card;
  std::string disk;
  std::string folder;

  void SetUp() override {
    const std::string why = WhyFuseCannotRun();
    if (!why.empty()) GTEST_SKIP() << "mount tests skipped: " << why;
    card = scratch / "card.ps2";
    disk = scratch / "disk.img";
    folder = scratch / "mnt";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    if (folder.empty() || !Mounted(folder)) return;
    Shell("fusermount3 -u " + Quoted(folder));
    if (Mounted(folder)) Shell("fusermount3 -uz " + Quoted(folder));
    WaitFor([&] { return !Mounted(folder); });
  }

  void MakeCard() { ASSERT_EQ(RunKestrel("card " + Quoted(card) + " format", true).code, 0); }
  void MakeDisk() {
    ASSERT_EQ(RunKestrel("hdd " + Quoted(disk) + " create 40G", true).code, 0);
    ASSERT_EQ(RunKestrel("hdd " + Quoted(disk) + " format", true).code, 0);
    ASSERT_EQ(RunKestrel("hdd " + Quoted(disk) + " mkpart +DATA 128M", true).code, 0);
  }
  // `kestrel mount OPTIONS TARGET DIR`, waited for until the folder is mounted.
  ToolRun Mount(const std::string& target, const std::string& options = "") {
    const ToolRun run = RunKestrel("mount " + options + " " + target + " " + Quoted(folder), true);
    if (run.code == 0) {
      EXPECT_TRUE(WaitFor([&] { return Mounted(folder); })) << "the folder never got mounted";
    }
    return run;
  }
  ToolRun MountCard(const std::string& options = "") { return Mount(Quoted(card), options); }
  ToolRun MountDisk(const std::string& options = "") { return Mount(Quoted(disk) + " +DATA", options); }
  // Unmounts and waits for the mount program's last write-back (its lock goes).
  void Unmount(const std::string& image) {
    const ToolRun run = Shell("fusermount3 -u " + Quoted(folder));
    ASSERT_EQ(run.code, 0) << run.out;
    ASSERT_TRUE(WaitFor([&] { return !Mounted(folder) && ImageFree(image); })) << "the mount never ended";
  }
  std::string In(const std::string& relative) const { return folder + "/" + relative; }
  // `kestrel mount -f` of the card as from a terminal (Ctrl+C's signal at its default),
  // waited for until the folder is mounted: the mount program's pid, or -1.
  pid_t MountCardInTheForeground();
  // Sends Ctrl+C's signal and expects the program to unmount and exit with 0.
  void ExpectCtrlCEndsTheMount(pid_t mount);
  // Copies the test tree into the mounted `image` and syncs it, then kills the mount
  // program with kill -9 while more copies go on, and waits until the mount is gone.
  void CopyInThenKillTheMount(const std::string& image);
};

// A tree with the sizes where a card's clusters and a partition's blocks end and begin.
void MakeTree(const TempFolder& scratch, const std::string& root) {
  const size_t sizes[] = {0, 1, 511, 1023, 1024, 1025, 8192, 70001};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    std::string bytes(sizes[i], '\0');
    for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 131 + i * 7) ^ (b >> 8));
    scratch.Write(root + "/SAVE" + std::to_string(i % 3) + "/file" + std::to_string(i) + ".bin", bytes);
  }
  scratch.Write(root + "/SAVE0/deeper/note.txt", "a note\n");
  scratch.Write(root + "/top.txt", "top\n");
}

void MountTool::CopyInThenKillTheMount(const std::string& image) {
  MakeTree(scratch, "tree");
  ASSERT_EQ(Shell("cp -r " + Quoted(scratch / "tree") + "/. " + Quoted(folder) + " && sync " +
                  Quoted(In("top.txt")))
                .code,
            0);
  Shell("(for i in 1 2 3 4 5 6 7 8 9; do cp -r " + Quoted(scratch / "tree/SAVE2") + " " + Quoted(folder) +
        "/COPY$i; done) > /dev/null 2>&1 & echo started");
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const pid_t mount = MountPid(image);
  ASSERT_GT(mount, 0);
  ASSERT_EQ(kill(mount, SIGKILL), 0);
  Shell("fusermount3 -uz " + Quoted(folder));
  ASSERT_TRUE(WaitFor([&] { return !Mounted(folder) && ImageFree(image); }));
}

pid_t MountTool::MountCardInTheForeground() {
  const pid_t mount = fork();
  if (mount < 0) return -1;
  if (mount == 0) {
    signal(SIGINT, SIG_DFL);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(KESTREL_BINARY, KESTREL_BINARY, "mount", "-f", card.c_str(), folder.c_str(), nullptr);
    _exit(127);
  }
  return WaitFor([&] { return Mounted(folder); }) ? mount : -1;
}

void MountTool::ExpectCtrlCEndsTheMount(pid_t mount) {
  ASSERT_EQ(kill(mount, SIGINT), 0);
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(mount, &status, WNOHANG) == mount; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(Mounted(folder));
}

TEST_F(MountTool, CardTreeGoesInAndOutByteExactWithCpAndRsync) {
  MakeCard();
  MakeTree(scratch, "tree");
  ASSERT_EQ(MountCard().code, 0);
  ToolRun copy = Shell("cp -r " + Quoted(scratch / "tree") + "/. " + Quoted(folder));
  ASSERT_EQ(copy.code, 0) << copy.out;
  EXPECT_EQ(TreeDiff(scratch / "tree", folder), "");
  Unmount(card);
  const ToolRun check = RunKestrel("card " + Quoted(card) + " check", true);
  EXPECT_EQ(check.code, 0) << check.out;
  // What the card tool sees is what was copied in.
  ASSERT_EQ(RunKestrel("card " + Quoted(card) + " get -r SAVE0 " + Quoted(scratch / "got"), true).code, 0);
  EXPECT_EQ(TreeDiff(scratch / "tree/SAVE0", scratch / "got"), "");

  // Out again with rsync from a read-only mount, and in again over changed files.
  ASSERT_EQ(MountCard("-o ro").code, 0);
  ToolRun out = Shell("rsync -r " + Quoted(folder) + "/ " + Quoted(scratch / "out"));
  ASSERT_EQ(out.code, 0) << out.out;
  EXPECT_EQ(TreeDiff(scratch / "tree", scratch / "out"), "");
  Unmount(card);
  scratch.Write("tree/SAVE1/file1.bin", std::string(3000, 'x'));
  ASSERT_EQ(MountCard().code, 0);
  ToolRun in = Shell("rsync -r --checksum " + Quoted(scratch / "tree") + "/ " + Quoted(folder));
  ASSERT_EQ(in.code, 0) << in.out;
  EXPECT_EQ(TreeDiff(scratch / "tree", folder), "");
  Unmount(card);
  EXPECT_EQ(RunKestrel("card " + Quoted(card) + " check", true).code, 0);
}

TEST_F(MountTool, PartitionTreeGoesInAndOutByteExactWithCpAndRsync) {
  MakeDisk();
  MakeTree(scratch, "tree");
  ASSERT_EQ(MountDisk().code, 0);
  ToolRun copy = Shell("cp -r " + Quoted(scratch / "tree") + "/. " + Quoted(folder));
  ASSERT_EQ(copy.code, 0) << copy.out;
  ToolRun sync = Shell("rsync -r " + Quoted(scratch / "tree") + "/ " + Quoted(folder + "/again"));
  ASSERT_EQ(sync.code, 0) << sync.out;
  EXPECT_EQ(TreeDiff(scratch / "tree", folder + "/again"), "");
  Unmount(disk);
  const ToolRun check = RunKestrel("hdd " + Quoted(disk) + " check +DATA", true);
  EXPECT_EQ(check.code, 0) << check.out;
  ASSERT_EQ(RunKestrel("hdd " + Quoted(disk) + " get -r +DATA:/SAVE2 " + Quoted(scratch / "got"), true).code, 0);
  EXPECT_EQ(TreeDiff(scratch / "tree/SAVE2", scratch / "got"), "");
  ASSERT_EQ(MountDisk("-o ro").code, 0);
  ToolRun out = Shell("cp -r " + Quoted(folder) + "/again " + Quoted(scratch / "out"));
  ASSERT_EQ(out.code, 0) << out.out;
  EXPECT_EQ(TreeDiff(scratch / "tree", scratch / "out"), "");
  Unmount(disk);
}

TEST_F(MountTool, MoveRemoveAndTouchOnACard) {
  MakeCard();
  MakeTree(scratch, "tree");
  ASSERT_EQ(MountCard().code, 0);
  ASSERT_EQ(Shell("cp -r " + Quoted(scratch / "tree") + "/. " + Quoted(folder)).code, 0);
  // In its folder a rename; across folders mv copies (the card answers EXDEV).
  ToolRun moves = Shell("mv " + Quoted(In("top.txt")) + " " + Quoted(In("renamed.txt")) + " && mv " +
                        Quoted(In("SAVE1/file1.bin")) + " " + Quoted(In("SAVE2/moved.bin")) + " && mv " +
                        Quoted(In("SAVE2/file2.bin")) + " " + Quoted(In("SAVE2/file5.bin")));
  ASSERT_EQ(moves.code, 0) << moves.out;
  ASSERT_EQ(Shell("echo more >> " + Quoted(In("SAVE1/file4.bin"))).code, 0);
  ToolRun removal = Shell("rm -r " + Quoted(In("SAVE0")));
  ASSERT_EQ(removal.code, 0) << removal.out;
  // 2020-01-02 03:04:05 UTC is 12:04:05 on the card's Japan clock.
  ToolRun touch = Shell("touch -d '2020-01-02 03:04:05 UTC' " + Quoted(In("renamed.txt")));
  ASSERT_EQ(touch.code, 0) << touch.out;
  EXPECT_EQ(Shell("stat -c %Y " + Quoted(In("renamed.txt"))).out, "1577934245\n");
  Unmount(card);

  const ToolRun tree = RunKestrel("card " + Quoted(card) + " tree", true);
  EXPECT_EQ(SortedLines(tree.out),
            "/SAVE1/\n/SAVE1/file4.bin\n/SAVE1/file7.bin\n/SAVE2/\n/SAVE2/file5.bin\n/SAVE2/moved.bin\n"
            "/renamed.txt\n")
      << tree.out;
  RunKestrel("card " + Quoted(card) + " get SAVE2/moved.bin " + Quoted(scratch / "moved"), true);
  EXPECT_EQ(ReadFileBytes(scratch / "moved"), ReadFileBytes(scratch / "tree/SAVE1/file1.bin"));
  // The file renamed over another took its place whole.
  RunKestrel("card " + Quoted(card) + " get SAVE2/file5.bin " + Quoted(scratch / "five"), true);
  EXPECT_EQ(ReadFileBytes(scratch / "five"), ReadFileBytes(scratch / "tree/SAVE2/file2.bin"));
  // An appended line went to the end of the file (1024 bytes, one whole cluster).
  RunKestrel("card " + Quoted(card) + " get SAVE1/file4.bin " + Quoted(scratch / "four"), true);
  EXPECT_EQ(ReadFileBytes(scratch / "four"), ReadFileBytes(scratch / "tree/SAVE1/file4.bin") + "more\n");
  const ToolRun ls = RunKestrel("card " + Quoted(card) + " ls", true, "TZ=UTC0 ");
  EXPECT_NE(ls.out.find("\t2020-01-02 03:04:05\trenamed.txt\n"), std::string::npos) << ls.out;
  const ToolRun japan = RunKestrel("card " + Quoted(card) + " ls", true, "TZ=JST-9 ");
  EXPECT_NE(japan.out.find("\t2020-01-02 12:04:05\trenamed.txt\n"), std::string::npos) << japan.out;
  EXPECT_EQ(RunKestrel("card " + Quoted(card) + " check", true).code, 0);
}

TEST_F(MountTool, MoveAcrossFoldersOfAPartitionIsARename) {
  MakeDisk();
  ASSERT_EQ(MountDisk().code, 0);
  ASSERT_EQ(Shell("mkdir -p " + Quoted(In("a/b")) + " " + Quoted(In("c"))).code, 0);
  WriteFileBytes(In("a/b/x.txt"), "x marks");
  ToolRun moves = Shell("mv " + Quoted(In("a/b")) + " " + Quoted(In("c/b2")) + " && rmdir " + Quoted(In("a")));
  ASSERT_EQ(moves.code, 0) << moves.out;
  EXPECT_EQ(ReadFileBytes(In("c/b2/x.txt")), "x marks");
  ASSERT_EQ(Shell("echo more >> " + Quoted(In("c/b2/x.txt"))).code, 0);
  EXPECT_EQ(ReadFileBytes(In("c/b2/x.txt")), "x marksmore\n");
  EXPECT_NE(Shell("rmdir " + Quoted(In("c"))).out.find("Directory not empty"), std::string::npos);
  Unmount(disk);
  EXPECT_EQ(RunKestrel("hdd " + Quoted(disk) + " check +DATA", true).code, 0);
}

TEST_F(MountTool, NamesACardCannotHoldAreRefusedAndNothingIsWritten) {
  MakeCard();
  const std::string before = ReadFileBytes(card);
  ASSERT_EQ(MountCard().code, 0);
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {std::string(33, 'n'), "File name too long"},
      {"caf\xC3\xA9.txt", "Invalid argument"},
      {"tab\there", "Invalid argument"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Shell("echo x > " + Quoted(In(c.name))).out.find(c.message), std::string::npos) << c.name;
    EXPECT_NE(Shell("mkdir " + Quoted(In(c.name))).out.find(c.message), std::string::npos) << c.name;
  }
  // 32 characters fit.
  EXPECT_EQ(Shell("echo x > " + Quoted(In(std::string(32, 'n')))).code, 0);
  EXPECT_NE(Shell("mv " + Quoted(In(std::string(32, 'n'))) + " " + Quoted(In(std::string(33, 'n')))).out.find(
                "File name too long"),
            std::string::npos);
  Unmount(card);
  const ToolRun tree = RunKestrel("card " + Quoted(card) + " tree", true);
  EXPECT_EQ(tree.out, "/" + std::string(32, 'n') + "\n");
  EXPECT_NE(before, ReadFileBytes(card));
}

TEST_F(MountTool, AFullCardAnswersNoSpaceAndStaysWhole) {
  MakeCard();
  MakeTree(scratch, "tree");
  ASSERT_EQ(MountCard().code, 0);
  ASSERT_EQ(Shell("cp -r " + Quoted(scratch / "tree") + "/. " + Quoted(folder)).code, 0);
  ToolRun fill = Shell("dd if=/dev/zero of=" + Quoted(In("big.bin")) + " bs=64k count=200");
  EXPECT_NE(fill.code, 0);
  EXPECT_NE(fill.out.find("No space left on device"), std::string::npos) << fill.out;
  // The write that did not fit took nothing: fewer clusters are free than it needed,
  // and the file holds the whole writes before it.
  EXPECT_LT(std::stoi(Shell("stat -f -c %a " + Quoted(folder)).out), 64);
  const std::uintmax_t size = std::filesystem::file_size(In("big.bin"));
  EXPECT_EQ(size % 65536, 0u) << size;
  EXPECT_GT(size, 0u);
  ASSERT_EQ(Shell("rm " + Quoted(In("big.bin"))).code, 0);
  Unmount(card);
  const ToolRun check = RunKestrel("card " + Quoted(card) + " check", true);
  EXPECT_EQ(check.code, 0) << check.out;
  ASSERT_EQ(RunKestrel("card " + Quoted(card) + " get -r SAVE2 " + Quoted(scratch / "got"), true).code, 0);
  EXPECT_EQ(TreeDiff(scratch / "tree/SAVE2", scratch / "got"), "");
}

TEST_F(MountTool, ASecondMountOfAnImageInUseIsRefused) {
  MakeCard();
  ASSERT_EQ(MountCard().code, 0);
  const std::string other = scratch / "other";
  std::filesystem::create_directories(other);
  for (const char* options : {"", "-o ro"}) {
    const ToolRun second = RunKestrel("mount " + std::string(options) + " " + Quoted(card) + " " + Quoted(other), true);
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.out.find("in use by another program"), std::string::npos) << second.out;
    EXPECT_FALSE(Mounted(other));
  }
  // The tools refuse it too, meanwhile.
  const ToolRun tool = RunKestrel("card " + Quoted(card) + " ls", true);
  EXPECT_EQ(tool.code, 1);
  EXPECT_NE(tool.out.find("in use by another program"), std::string::npos) << tool.out;
  Unmount(card);
  // Read-only mounts share the image.
  ASSERT_EQ(MountCard("-o ro").code, 0);
  const ToolRun shared = RunKestrel("mount -o ro " + Quoted(card) + " " + Quoted(other), true);
  EXPECT_EQ(shared.code, 0) << shared.out;
  EXPECT_TRUE(WaitFor([&] { return Mounted(other); }));
  Shell("fusermount3 -u " + Quoted(other));
  Unmount(card);
}

TEST_F(MountTool, AMountedPartitionsDiskIsRefusedToTheToolsAndOtherMounts) {
  MakeDisk();
  ASSERT_EQ(MountDisk().code, 0);
  const std::string other = scratch / "other";
  std::filesystem::create_directories(other);
  const ToolRun second = RunKestrel("mount " + Quoted(disk) + " +DATA " + Quoted(other), true);
  EXPECT_EQ(second.code, 1);
  EXPECT_NE(second.out.find("in use by another program"), std::string::npos) << second.out;
  const ToolRun tool = RunKestrel("hdd " + Quoted(disk) + " ls", true);
  EXPECT_EQ(tool.code, 1);
  EXPECT_NE(tool.out.find("in use by another program"), std::string::npos) << tool.out;
  Unmount(disk);
  EXPECT_EQ(RunKestrel("hdd " + Quoted(disk) + " ls", true).code, 0);
}

TEST_F(MountTool, AnOpenFileHoldsTheMountUntilItIsClosed) {
  MakeCard();
  ASSERT_EQ(MountCard().code, 0);
  // A shell keeps the file open while it writes in two steps, and unmounting fails
  // meanwhile; once it closed the file the unmount goes through with the data.
  const std::string fifo = scratch / "go";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string writer = "sh -c 'exec 3>" + In("open.txt") + "; echo first >&3; read line < " + fifo +
                             "; echo second >&3' > /dev/null 2>&1 & echo started";
  ASSERT_EQ(Shell(writer).code, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(In("open.txt")) == "first\n"; }));
  const ToolRun busy = Shell("fusermount3 -u " + Quoted(folder));
  EXPECT_NE(busy.code, 0);
  EXPECT_NE(busy.out.find("busy"), std::string::npos) << busy.out;
  EXPECT_TRUE(Mounted(folder));
  ASSERT_EQ(Shell("timeout 10 sh -c 'echo go > " + fifo + "'").code, 0);
  // The lazy unmount the user reaches for next: the mount ends when the file is closed.
  ASSERT_TRUE(WaitFor([&] { return Shell("fusermount3 -u " + Quoted(folder)).code == 0; }));
  ASSERT_TRUE(WaitFor([&] { return ImageFree(card); }));
  RunKestrel("card " + Quoted(card) + " get open.txt " + Quoted(scratch / "open.txt"), true);
  EXPECT_EQ(ReadFileBytes(scratch / "open.txt"), "first\nsecond\n");
}

TEST_F(MountTool, ReadOnlyRefusesChangesAndLeavesTheImageAsItWas) {
  MakeCard();
  scratch.Write("keep.txt", "kept");
  ASSERT_EQ(RunKestrel("card " + Quoted(card) + " put " + Quoted(scratch / "keep.txt") + " /", true).code, 0);
  const std::string before = ReadFileBytes(card);
  ASSERT_EQ(MountCard("-o ro").code, 0);
  EXPECT_EQ(ReadFileBytes(In("keep.txt")), "kept");
  for (const std::string& change : {"echo x > " + Quoted(In("new.txt")), "rm " + Quoted(In("keep.txt")),
                                    "mkdir " + Quoted(In("DIR")), "touch " + Quoted(In("keep.txt"))}) {
    const ToolRun run = Shell(change);
    EXPECT_NE(run.code, 0) << change;
    EXPECT_NE(run.out.find("Read-only file system"), std::string::npos) << change << ": " << run.out;
  }
  Unmount(card);
  EXPECT_TRUE(ReadFileBytes(card) == before);
}

TEST_F(MountTool, CtrlCInTheForegroundWritesBackAndExitsWithZero) {
  MakeCard();
  const pid_t mount = MountCardInTheForeground();
  ASSERT_GT(mount, 0);
  // Written and closed just now: within the second it waits for its write-back.
  WriteFileBytes(In("a.txt"), "one");
  WriteFileBytes(In("b.txt"), "two");
  ExpectCtrlCEndsTheMount(mount);
  const ToolRun tree = RunKestrel("card " + Quoted(card) + " tree", true);
  EXPECT_EQ(tree.out, "/a.txt\n/b.txt\n");
}

TEST_F(MountTool, CtrlCEndsAMountThatHasBeenIdleForAWhile) {
  MakeCard();
  const pid_t mount = MountCardInTheForeground();
  ASSERT_GT(mount, 0);
  WriteFileBytes(In("a.txt"), "one");
  // Long enough for the mount to stop asking for requests and sleep until the next.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadFileBytes(In("a.txt")), "one");  // a sleeping mount still answers
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ExpectCtrlCEndsTheMount(mount);
  const ToolRun tree = RunKestrel("card " + Quoted(card) + " tree", true);
  EXPECT_EQ(tree.out, "/a.txt\n");
}

TEST_F(MountTool, AKilledMountLeavesACleanCardWithWholeFiles) {
  MakeCard();
  ASSERT_EQ(MountCard().code, 0);
  ASSERT_NO_FATAL_FAILURE(CopyInThenKillTheMount(card));
  const ToolRun check = RunKestrel("card " + Quoted(card) + " check", true);
  EXPECT_EQ(check.code, 0) << check.out;
  // What was synced is there whole; each later copy is whole or missing.
  ASSERT_EQ(RunKestrel("card " + Quoted(card) + " get -r SAVE2 " + Quoted(scratch / "got"), true).code, 0);
  EXPECT_EQ(TreeDiff(scratch / "tree/SAVE2", scratch / "got"), "");
  const ToolRun tree = RunKestrel("card " + Quoted(card) + " tree", true);
  for (int i = 1; i <= 9; ++i) {
    for (const char* file : {"file2.bin", "file5.bin"}) {
      const std::string name = "COPY" + std::to_string(i) + "/" + file;
      if (tree.out.find("/" + name + "\n") == std::string::npos) continue;
      RunKestrel("card " + Quoted(card) + " get " + name + " " + Quoted(scratch / "one"), true);
      const std::string copied = ReadFileBytes(scratch / "one");
      EXPECT_TRUE(copied.empty() || copied == ReadFileBytes(scratch / ("tree/SAVE2/" + std::string(file))))
          << name << " holds " << copied.size() << " bytes";
    }
  }
}

TEST_F(MountTool, AKilledPartitionMountLeavesACleanFileSystem) {
  MakeDisk();
  ASSERT_EQ(MountDisk().code, 0);
  ASSERT_NO_FATAL_FAILURE(CopyInThenKillTheMount(disk));
  // The next mount (the tools' too) finishes or drops what the kill cut short.
  ASSERT_EQ(MountDisk().code, 0);
  EXPECT_EQ(TreeDiff(scratch / "tree/SAVE2", In("SAVE2")), "");
  Unmount(disk);
  const ToolRun check = RunKestrel("hdd " + Quoted(disk) + " check +DATA", true);
  EXPECT_EQ(check.code, 0) << check.out;
}

// A host disk too full for the write-back's journal: the changes cannot be written
// back, fsync says so, the mount ends with status 1, and the image stays the old one,
// whole, with no journal left beside it.
TEST_F(MountTool, AFullHostDiskKeepsTheOldImageAndFailsTheMount) {
  MakeCard();
  const std::string small = scratch / "small";
  std::filesystem::create_directories(small);
  // Room for the image, then filled to the last page: no room for a journal.
  if (geteuid() != 0 || Shell("mount -t tmpfs -o size=12m tmpfs " + Quoted(small)).code != 0)
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  struct Unmounting {
    std::string point;
    ~Unmounting() { Shell("umount " + Quoted(point)); }
  } unmounting{small};
  const std::string image = small + "/card.ps2";
  ASSERT_EQ(Shell("cp " + Quoted(card) + " " + Quoted(image)).code, 0);
  EXPECT_NE(Shell("dd if=/dev/zero of=" + Quoted(small + "/filler") + " bs=4k").code, 0);
  const std::string before = ReadFileBytes(image);
  const ino_t inode = InodeOf(image);
  const pid_t mount = fork();
  ASSERT_GE(mount, 0);
  if (mount == 0) {
    const int log = open((scratch / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, STDERR_FILENO);
    execl(KESTREL_BINARY, KESTREL_BINARY, "mount", "-f", image.c_str(), folder.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return Mounted(folder); }));
  const ToolRun write = Shell("dd if=/dev/zero of=" + Quoted(In("new.bin")) + " bs=4k count=4 conv=fsync");
  EXPECT_NE(write.code, 0);
  EXPECT_NE(write.out.find("No space left on device"), std::string::npos) << write.out;
  Shell("fusermount3 -u " + Quoted(folder));
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(mount, &status, WNOHANG) == mount; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(ReadFileBytes(scratch / "log").find("could not all be written back"), std::string::npos)
      << ReadFileBytes(scratch / "log");
  EXPECT_TRUE(ReadFileBytes(image) == before);
  EXPECT_EQ(InodeOf(image), inode);
  EXPECT_FALSE(std::filesystem::exists(CardJournalPath(image)));
}

// The changes go into the image file itself: the same file (a hard link to it sees
// them), its owner and permissions untouched, and no journal left once written back.
TEST_F(MountTool, ACardIsWrittenBackIntoTheSameFile) {
  MakeCard();
  const std::string link = scratch / "link.ps2";
  ASSERT_EQ(Shell("chmod 604 " + Quoted(card) + " && ln " + Quoted(card) + " " + Quoted(link)).code, 0);
  const ino_t inode = InodeOf(card);
  ASSERT_EQ(MountCard().code, 0);
  const ToolRun write = Shell("echo kept > " + Quoted(In("kept.txt")) + " && sync " + Quoted(In("kept.txt")));
  ASSERT_EQ(write.code, 0) << write.out;
  // fsync wrote it back, with the mount still going.
  EXPECT_FALSE(std::filesystem::exists(CardJournalPath(card)));
  const ToolRun meanwhile = RunKestrel("card --shared " + Quoted(link) + " tree", true);
  EXPECT_NE(meanwhile.out.find("/kept.txt\n"), std::string::npos) << meanwhile.out;
  Unmount(card);
  EXPECT_EQ(InodeOf(card), inode);
  EXPECT_EQ(Shell("stat -c %a " + Quoted(card)).out, "604\n");
  EXPECT_EQ(RunKestrel("card " + Quoted(link) + " tree", true).out, "/kept.txt\n");
  EXPECT_FALSE(std::filesystem::exists(CardJournalPath(card)));
}

// A write-back a kill cut short left its journal: a mount rolls the card back before it
// shows it, a read-only mount shows the old card and leaves the image as it is.
TEST_F(MountTool, ALeftJournalIsRolledBackWhenTheCardIsMounted) {
  MakeCard();
  ASSERT_EQ(RunKestrel("card " + Quoted(card) + " mkdir /OLD", true).code, 0);
  const std::string old = ReadFileBytes(card);
  ASSERT_EQ(RunKestrel("card " + Quoted(card) + " mkdir /NEW", true).code, 0);
  const std::string fresh = ReadFileBytes(card);
  // The journal of the old bytes of every 4224-byte unit the mkdir changed (8 pages of 528).
  std::vector<CardRange> ranges;
  for (size_t at = 0; at < old.size(); at += 4224)
    if (old.compare(at, 4224, fresh, at, 4224) != 0) ranges.push_back({at, 4224});
  ASSERT_GE(ranges.size(), 1u);
  const std::string journal = EncodeCardJournal(old.data(), old.size(), 528, ranges);
  WriteFileBytes(CardJournalPath(card), journal);

  const ToolRun readOnly = MountCard("-o ro");
  ASSERT_EQ(readOnly.code, 0) << readOnly.out;
  EXPECT_NE(readOnly.out.find("a change was interrupted; shown is the card as it was before it"), std::string::npos)
      << readOnly.out;
  EXPECT_TRUE(std::filesystem::exists(In("OLD")));
  EXPECT_FALSE(std::filesystem::exists(In("NEW")));
  Unmount(card);
  EXPECT_TRUE(ReadFileBytes(card) == fresh);
  EXPECT_EQ(ReadFileBytes(CardJournalPath(card)), journal);

  ASSERT_EQ(MountCard().code, 0);
  EXPECT_TRUE(std::filesystem::exists(In("OLD")));
  EXPECT_FALSE(std::filesystem::exists(In("NEW")));
  EXPECT_FALSE(std::filesystem::exists(CardJournalPath(card)));
  Unmount(card);
  EXPECT_TRUE(ReadFileBytes(card) == old);
}

}  // namespace
