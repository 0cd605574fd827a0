// A folder's index must place and find entries exactly as a scan of the whole folder
// does: a volume that keeps its indexes across many changes and one that is mounted
// afresh (so indexes are built anew) before every change end up with the same entries
// in the same order.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "iop/pfs/pfs_dir.h"
#include "tests/support/pfs_volume_fixture.h"

namespace {

constexpr uint32_t k128M = 0x40000;

struct Step {
  int kind;  // 0 create, 1 remove, 2 rename
  std::string name, other;
};

// Names of many lengths, so that entries of every size split and merge.
std::vector<Step> Steps(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::vector<Step> steps;
  std::vector<std::string> present;
  for (int i = 0; i < count; ++i) {
    const int kind = present.size() < 20 ? 0 : static_cast<int>(random() % 3);
    const std::string fresh = std::string(1 + random() % 60, static_cast<char>('a' + random() % 26)) + std::to_string(i);
    if (kind == 0) {
      steps.push_back({0, fresh, ""});
      present.push_back(fresh);
      continue;
    }
    const size_t at = random() % present.size();
    steps.push_back({kind, present[at], kind == 2 ? fresh : ""});
    if (kind == 1)
      present.erase(present.begin() + static_cast<long>(at));
    else
      present[at] = fresh;
  }
  return steps;
}

int Apply(PfsVolumeFixture& v, const Step& step) {
  if (step.kind == 0) return v.Put("/d/" + step.name, step.name);
  if (step.kind == 1) return PfsRemoveFile(*v.volume, "/d/" + step.name);
  return PfsRename(*v.volume, "/d/" + step.name, "/d/" + step.other);
}

TEST(PfsDirIndex, PlacesEntriesAsAScanOfTheFolderDoes) {
  PfsVolumeFixture kept({k128M}), fresh({k128M});
  ASSERT_EQ(PfsMakeDir(*kept.volume, "/d", 0777), 0);
  ASSERT_EQ(PfsMakeDir(*fresh.volume, "/d", 0777), 0);
  const std::vector<Step> steps = Steps(3, 600);
  std::map<std::string, std::string> model;  // name -> contents (a renamed file keeps its own)
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    ASSERT_EQ(fresh.Remount(), 0);
    ASSERT_EQ(Apply(kept, steps[i]), 0);
    ASSERT_EQ(Apply(fresh, steps[i]), 0);
    if (steps[i].kind == 0) model[steps[i].name] = steps[i].name;
    if (steps[i].kind == 2) model[steps[i].other] = model[steps[i].name];
    if (steps[i].kind != 0) model.erase(steps[i].name);
    if (i % 50 == 49 || i + 1 == steps.size()) {
      const std::vector<std::string> listed = kept.List("/d");
      ASSERT_EQ(listed, fresh.List("/d"));
      std::set<std::string> names;
      for (const auto& [name, contents] : model) {
        names.insert(name);
        EXPECT_EQ(kept.Get("/d/" + name), contents) << name;
      }
      EXPECT_EQ(std::set<std::string>(listed.begin() + 2, listed.end()), names);
    }
  }
  EXPECT_GT(kept.Node("/d").size, 4u * kPfsChunkSize);  // the folder grew and shrank over many chunks
  EXPECT_EQ(kept.Check(), std::vector<std::string>{});
}

// A change that fails half-way is undone, and the indexes with it. A move out of /d into
// a folder whose entry zone is full, on a full volume: the entry leaves /d, the new chunk
// of /e finds no zone, and the whole move is undone; /d still holds the file.
TEST(PfsDirIndex, AnUndoneChangeForgetsTheIndex) {
  PfsVolumeFixture v({0x8000});  // 16 MiB
  ASSERT_EQ(PfsMakeDir(*v.volume, "/d", 0777), 0);
  ASSERT_EQ(PfsMakeDir(*v.volume, "/e", 0777), 0);
  ASSERT_EQ(v.Put("/d/keep", "kept"), 0);
  ASSERT_EQ(v.List("/d").size(), 3u);  // /d's index is built
  // Entries of 208 bytes, two to a chunk: 32 of them fill the 16 chunks of /e's zone.
  const auto longName = [](int i) { return std::string(196, 'n') + std::to_string(1000 + i); };
  for (int i = 0; i < 32; ++i) ASSERT_EQ(v.Put("/e/" + longName(i), "x"), 0);
  ASSERT_EQ(v.Node("/e").size, 16u * kPfsChunkSize);
  ASSERT_EQ(v.Put("/filler", std::string(PfsFreeZones(*v.volume) * 8192 - 8192, 'z')), 0);
  ASSERT_EQ(PfsFreeZones(*v.volume), 0u);

  EXPECT_EQ(PfsRename(*v.volume, "/d/keep", "/e/" + longName(99)), -IO_ENOSPC);
  EXPECT_EQ(v.Get("/d/keep"), "kept");
  EXPECT_EQ(v.List("/d"), (std::vector<std::string>{".", "..", "keep"}));
  EXPECT_EQ(v.Get("/e/" + longName(99)), "<-2>");
  EXPECT_EQ(v.Check(), std::vector<std::string>{});
}

}  // namespace
