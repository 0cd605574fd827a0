// The image locks between real processes: the test holds a lock of its own (another
// open of the image, as another program's would be), or runs the headless console with
// a card inserted, while the tools run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/devices/image_lock.h"
#include "main/platform/io_common.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

extern char** environ;

namespace {

constexpr const char* kInUse = "is in use by another program";

struct HeldLock {
  int fd = -1;
  HeldLock(const std::string& path, ImageLockKind kind) {
    fd = open(path.c_str(), (kind == ImageLockKind::kExclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0 && TakeImageLock(fd, kind) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~HeldLock() {
    if (fd >= 0) close(fd);
  }
};

// Asks for the image's locks without taking one (a probe that took a lock could make the
// runner find its card in use).
bool SomeoneHolds(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  const bool held = fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
  close(fd);
  return held;
}

struct ToolLockTest : ::testing::Test {
  TempFolder temp;
  std::string card = temp / "card.ps2";
  void SetUp() override {
    temp.Write("save.bin", std::string(5000, 's'));
    ASSERT_EQ(RunKestrel("card " + Quoted(card) + " format").code, 0);
    ASSERT_EQ(RunKestrel("card " + Quoted(card) + " mkdir /KEPT").code, 0);
  }
  ToolRun Card(const std::string& args) { return RunKestrel("card " + Quoted(card) + " " + args); }
};

TEST_F(ToolLockTest, AWriterIsRefusedWhileAnotherProgramHoldsTheCard) {
  const std::string before = ReadFileBytes(card);
  for (ImageLockKind kind : {ImageLockKind::kShared, ImageLockKind::kExclusive}) {
    HeldLock held(card, kind);
    ASSERT_GE(held.fd, 0);
    for (const std::string& command : {"put " + Quoted(temp / "save.bin") + " /", std::string("mkdir /NEW"),
                                       std::string("rm -r /KEPT"), std::string("format --force")}) {
      const ToolRun run = Card(command);
      EXPECT_EQ(run.code, 1) << command;
      EXPECT_NE(run.err.find(card + " " + kInUse), std::string::npos) << command << ": " << run.err;
    }
  }
  EXPECT_TRUE(ReadFileBytes(card) == before);
  EXPECT_EQ(Card("tree").out, "/KEPT/\n");
}

TEST_F(ToolLockTest, ReadersShareTheCardAndSharedLooksAtOneInUse) {
  {
    HeldLock reader(card, ImageLockKind::kShared);
    ASSERT_GE(reader.fd, 0);
    EXPECT_EQ(Card("tree").out, "/KEPT/\n");
    EXPECT_EQ(Card("check").code, 0);
  }
  HeldLock writer(card, ImageLockKind::kExclusive);
  ASSERT_GE(writer.fd, 0);
  const ToolRun refused = Card("tree");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find(kInUse), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  const ToolRun shared = Card("--shared tree");
  EXPECT_EQ(shared.code, 0) << shared.err;
  EXPECT_EQ(shared.out, "/KEPT/\n");
  EXPECT_NE(shared.err.find("may be changing"), std::string::npos) << shared.err;
  const ToolRun sharedWrite = Card("--shared mkdir /NEW");
  EXPECT_EQ(sharedWrite.code, 2);
  EXPECT_NE(sharedWrite.err.find("--shared is only for commands that only read"), std::string::npos);
}

TEST_F(ToolLockTest, TheDiskToolLocksItsImageToo) {
  const std::string disk = temp / "disk.img";
  ASSERT_EQ(RunKestrel("hdd " + Quoted(disk) + " create 200M").code, 0);
  {
    HeldLock reader(disk, ImageLockKind::kShared);
    ASSERT_GE(reader.fd, 0);
    const ToolRun format = RunKestrel("hdd " + Quoted(disk) + " format");
    EXPECT_EQ(format.code, 1);
    EXPECT_NE(format.err.find(disk + " " + kInUse), std::string::npos) << format.err;
    // A reader beside a reader passes the lock (and meets the unformatted disk).
    EXPECT_EQ(RunKestrel("hdd " + Quoted(disk) + " info").err.find(kInUse), std::string::npos);
  }
  HeldLock writer(disk, ImageLockKind::kExclusive);
  ASSERT_GE(writer.fd, 0);
  const ToolRun info = RunKestrel("hdd " + Quoted(disk) + " info");
  EXPECT_EQ(info.code, 1);
  EXPECT_NE(info.err.find(kInUse), std::string::npos) << info.err;
  const ToolRun shared = RunKestrel("hdd --shared " + Quoted(disk) + " info");
  EXPECT_EQ(shared.err.find(kInUse), std::string::npos) << shared.err;
  EXPECT_NE(shared.err.find("may be changing"), std::string::npos) << shared.err;
  EXPECT_EQ(RunKestrel("hdd " + Quoted(disk) + " format --shared").code, 2);
  // Nothing reached the image: it is still all holes.
  EXPECT_TRUE(ReadFileBytes(disk, 0, 1 << 20) == std::string(1 << 20, '\0'));
}

// The headless console keeps its cards locked while it runs.
TEST(RunnerLockTest, ACardToolWaitsForTheRunnerToTakeItsCardOut) {
  TempFolder temp;
  temp.Write("first.txt", "wait 10\n");
    // The runner's clock is virtual: a script of long waits keeps it running for some
  // seconds of real time; it is stopped when the test is done.
  std::string waits;
  for (int line = 0; line < 50; ++line) waits += "wait 60000000\n";
  temp.Write("long.txt", waits);
  temp.Write("save.bin", std::string(3000, 'r'));
  const std::string folder = temp / "console";
  const std::string card = folder + "/mc0.ps2";
  const std::string start = "--console " + Quoted(folder) + " --headless --script ";
  ASSERT_EQ(RunKestrel(start + Quoted(temp / "first.txt"), true).code, 0);
  const std::string before = ReadFileBytes(card);
  ASSERT_EQ(before.size(), 8650752u);

  const std::string script = temp / "long.txt";
  const char* argv[] = {KESTREL_BINARY, "--console", folder.c_str(), "--headless", "--script", script.c_str(), nullptr};
  pid_t runner = -1;
  ASSERT_EQ(posix_spawn(&runner, KESTREL_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Until the runner has its card in the slot (bounded).
  bool held = false;
  for (int tries = 0; tries < 200 && !held; ++tries) {
    held = SomeoneHolds(card);
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ToolRun put;
  if (held) put = RunKestrel("card " + Quoted(card) + " put " + Quoted(temp / "save.bin") + " /");
  kill(runner, SIGKILL);
  waitpid(runner, nullptr, 0);
  ASSERT_TRUE(held) << "the runner never locked its card";
  EXPECT_EQ(put.code, 1);
  EXPECT_NE(put.err.find(card + " " + kInUse), std::string::npos) << put.err;
  EXPECT_TRUE(ReadFileBytes(card) == before);
  // Once the runner is gone the card is free.
  EXPECT_EQ(RunKestrel("card " + Quoted(card) + " put " + Quoted(temp / "save.bin") + " /").code, 0);
}

}  // namespace
