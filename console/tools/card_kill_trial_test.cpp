// Process-level trials of the card tool: `put -r` killed (SIGKILL) at moments spread over
// its run leaves the old card or the new one, whole, and a clean check; two writers at
// once are one refused and one done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/quiet_spawn.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"


namespace {

constexpr int kTrials = 16;
const std::vector<std::string> kFiles = {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"};

pid_t StartCard(std::vector<std::string> args) {
  args.insert(args.begin(), "card");
  return SpawnKestrelQuietly(args);
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct CardKillTrial : ::testing::Test {
  TempFolder temp;
  std::string base = temp / "base.ps2";
  std::string card = temp / "card.ps2";
  void SetUp() override {
    // The card holds the old save; the local folder the new one, each file of another size.
    for (size_t i = 0; i < kFiles.size(); ++i) {
      temp.Write("old/SAVE/" + kFiles[i], std::string(3000 + 1000 * i, static_cast<char>('a' + i)));
      temp.Write("new/SAVE/" + kFiles[i], std::string(20000 + 7000 * i, static_cast<char>('A' + i)));
    }
    ASSERT_EQ(RunKestrel("card " + Quoted(base) + " format").code, 0);
    ASSERT_EQ(RunKestrel("card " + Quoted(base) + " put -r " + Quoted(temp / "old/SAVE") + " /").code, 0);
  }
  // "old" or "new" when every file on the card is that version, else what differs.
  std::string CardState() {
    std::filesystem::remove_all(temp / "back");
    std::filesystem::create_directories(temp / "back");
    if (RunKestrel("card " + Quoted(card) + " get -r /SAVE " + Quoted(temp / "back")).code != 0) return "get failed";
    bool old = true;
    bool fresh = true;
    for (const std::string& file : kFiles) {
      const std::string got = temp.Read("back/SAVE/" + file);
      old = old && got == temp.Read("old/SAVE/" + file);
      fresh = fresh && got == temp.Read("new/SAVE/" + file);
    }
    return old ? "old" : fresh ? "new" : "a mix";
  }
};

TEST_F(CardKillTrial, PutKilledAtAnyMomentLeavesTheOldOrTheNewCard) {
  // How long a whole put takes here, to spread the kills over it.
  std::filesystem::copy_file(base, card);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(StartCard({card, "put", "-r", temp / "new/SAVE", "/"})), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(CardState(), "new");
  int olds = 0;
  int news = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    std::filesystem::copy_file(base, card, std::filesystem::copy_options::overwrite_existing);
    const pid_t pid = StartCard({card, "put", "-r", temp / "new/SAVE", "/"});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(took * (trial + 1) / kTrials);
    kill(pid, SIGKILL);
    Wait(pid);
    // A reader sees a whole card (odd trials), and so does the next writer, which rolls
    // back what the kill left (even trials).
    if (trial % 2 == 0) {
      ASSERT_EQ(RunKestrel("card " + Quoted(card) + " mkdir /AFTER").code, 0);
      EXPECT_FALSE(std::filesystem::exists(card + ".kestrel-journal"));
    }
    const ToolRun check = RunKestrel("card " + Quoted(card) + " check");
    EXPECT_EQ(check.code, 0) << check.out;
    const std::string state = CardState();
    EXPECT_TRUE(state == "old" || state == "new") << state;
    (state == "old" ? olds : news) += 1;
  }
  // The kills fell both before and after the write-back.
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);
}

TEST_F(CardKillTrial, TwoWritersAtOnceAreOneRefusedAndOneDone) {
  std::filesystem::copy_file(base, card);
  const pid_t first = StartCard({card, "put", "-r", temp / "new/SAVE", "/"});
  const ToolRun second = RunKestrel("card " + Quoted(card) + " put -r " + Quoted(temp / "new/SAVE") + " /");
  const int firstCode = Wait(first);
  // One of them held the card while the other wanted it, unless the first was done first.
  if (firstCode == 1) {
    EXPECT_EQ(second.code, 0);
  }
  if (second.code == 1) {
    EXPECT_NE(second.err.find("is in use by another program"), std::string::npos) << second.err;
  }
  EXPECT_TRUE(firstCode == 0 || second.code == 0);
  EXPECT_EQ(RunKestrel("card " + Quoted(card) + " check").code, 0);
  EXPECT_EQ(CardState(), "new");
}

}  // namespace
