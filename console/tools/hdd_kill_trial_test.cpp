// Whole-program trials: `kestrel hdd IMG put -r` and `rm -r` killed with SIGKILL at
// spread-out moments. After each kill the file system passes its check (a piece that an
// interrupted put left under its own name is reported as not closed, and nothing else)
// and every file holds its old or its new contents; a put run to its end afterwards
// leaves a clean volume holding exactly the new contents.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/quiet_spawn.h"
#include "tests/support/hdd_tool_image.h"


namespace {

using Files = std::map<std::string, std::string>;  // name in the folder -> contents

constexpr int kFiles = 16;
constexpr int kTrialsEach = 12;

// A version of the folder: the same names with contents of their own, sizes up to 96 KiB.
Files Version(unsigned seed) {
  Files files;
  std::mt19937 random(seed);
  for (int i = 0; i < kFiles; ++i) {
    std::string bytes((random() % 96) * 1024 + random() % 1000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    files["f" + std::to_string(i)] = bytes;
  }
  return files;
}

void WriteVersion(const std::string& folder, const Files& files) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : files) WriteFileBytes(folder + "/" + name, bytes);
}

// Runs the tool with these arguments and kills it after `delay` (when it is still
// running); true when it was killed.
bool RunAndKill(const std::vector<std::string>& args, std::chrono::microseconds delay) {
  std::vector<std::string> all{"hdd"};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = SpawnKestrelQuietly(all);
  if (pid < 0) return false;
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

struct HddKillTrial : HddToolImage {
  // The folder as the partition holds it now (pieces of an interrupted put left out),
  // after the check found nothing else wrong.
  Files Observe(const std::string& when) {
    const ToolRun check = Hdd(image + " check +APPS");
    std::istringstream lines(check.out);
    std::string line;
    while (std::getline(lines, line)) {
      const bool piece = line.find(".kestrel-part: not closed: its size may be wrong") != std::string::npos;
      EXPECT_TRUE(piece || line.rfind("clean:", 0) == 0) << when << ": " << line;
    }
    const std::string out = folder / "out";
    std::filesystem::remove_all(out);
    Files files;
    if (Hdd(image + " ls +APPS:/d").code != 0) return files;  // the folder itself is gone
    const ToolRun get = Hdd(image + " get -r +APPS:/d " + out);
    EXPECT_EQ(get.code, 0) << when << ": " << get.out;
    for (const auto& item : std::filesystem::directory_iterator(out)) {
      const std::string name = item.path().filename().string();
      if (name.find(".kestrel-part") == std::string::npos) files[name] = ReadFileBytes(item.path().string());
    }
    return files;
  }
};

TEST_F(HddKillTrial, KilledPutsAndRemovesLeaveOldOrNewFiles) {
  const Files versions[2] = {Version(1), Version(2)};
  WriteVersion(folder / "v0/d", versions[0]);
  WriteVersion(folder / "v1/d", versions[1]);
  // How long a whole put takes here, to spread the kills over it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Hdd(image + " put -r " + folder / "v0/d" + " +APPS:/").code, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  Files current = versions[0];
  std::mt19937 random(7);
  int killed = 0;
  for (int trial = 0; trial < 2 * kTrialsEach; ++trial) {
    const bool remove = trial % 2 == 1;
    const Files& target = versions[1];
    const std::chrono::microseconds delay(random() % (whole.count() + 1));
    const std::string when = std::string(remove ? "rm -r" : "put -r") + " killed after " +
                             std::to_string(delay.count()) + " us";
    if (remove)
      killed += RunAndKill({image, "rm", "-r", "+APPS:/d"}, delay);
    else
      killed += RunAndKill({image, "put", "-r", folder / "v1/d", "+APPS:/"}, delay);
    const Files seen = Observe(when);
    for (const auto& [name, bytes] : seen) {
      const bool old = current.count(name) != 0 && current.at(name) == bytes;
      const bool fresh = !remove && target.at(name) == bytes;
      EXPECT_TRUE(old || fresh) << when << ": " << name << " holds neither its old nor its new contents";
    }
    if (remove) {
      for (const auto& [name, bytes] : seen) EXPECT_EQ(current.count(name), 1u) << when << ": " << name;
    }
    current = seen;
    if (remove) {  // the folder goes back to the old version, for the next put
      const ToolRun rest = Hdd(image + " rm -r +APPS:/d");
      ASSERT_TRUE(rest.code == 0 || rest.out.find("no such file or folder") != std::string::npos) << when << rest.out;
      ASSERT_EQ(Hdd(image + " put -r " + folder / "v0/d" + " +APPS:/").code, 0) << when;
      current = versions[0];
    }
  }
  EXPECT_GT(killed, kTrialsEach / 2);  // most kills came while the command was still running
  // Run to its end, a put leaves a clean volume with the new contents only.
  ASSERT_EQ(Hdd(image + " put -r " + folder / "v1/d" + " +APPS:/").code, 0);
  const ToolRun check = Hdd(image + " check +APPS");
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(Observe("at the end"), versions[1]);
}

}  // namespace
