// Power loss during an install: the disk stops at every sector write the install makes
// (the image's data, the reserved area, the journal and the headers). Afterwards the
// chain is the old one (no game) or the new one, and a game that is listed gives back
// the whole image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/tools/hdd_games.h"
#include "tests/support/game_iso.h"
#include "tests/support/hdd_image.h"
#include "tests/support/power_loss.h"
#include "tests/support/tool_run.h"

namespace {

int RunGames(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  const std::string command = words.front();
  return RunHddGamesCommand(command, static_cast<int>(argv.size()) - 1, argv.data() + 1);
}

struct GamePowerLoss : PowerLossTest {
  void Fresh(const std::function<void()>& setup) {
    FreshDisk(kDisk8G);
    setup();
  }
};

TEST_F(GamePowerLoss, AnInterruptedInstallLeavesNoPartialGame) {
  const std::string iso = folder / "game.iso", back = folder / "back.iso";
  ASSERT_TRUE(MakeGameIso(folder, iso, {GameIsoContents().systemCnf, 1u << 20}));
  struct Case {
    const char* name;
    std::function<void()> setup;
  } cases[] = {
      {"install at the end of the chain", [] {}},
      {"install into a free partition that is split",
       [] {
         Create("hdd0:A,512M");
         Create("hdd0:B,128M");
         iomanX_remove("hdd0:A");
       }},
  };
  for (const Case& c : cases) {
    int complete = 0;
    RunPowerLoss({c.name, [&] { Fresh(c.setup); },
                  [&] { return RunGames({"install", iso, "Power Game"}) == 0; },
                  [&] {
                    Restart();
                    std::remove(back.c_str());
                    if (RunGames({"extract", "Power Game", back}) == 0) {
                      EXPECT_EQ(ReadFileBytes(back), ReadFileBytes(iso)) << c.name;
                      ++complete;
                    }
                  }});
    EXPECT_GT(complete, 0) << c.name << ": the power loss came after the commit at least once";
  }
}

}  // namespace
