// The names each mounted device refuses, with the errno a host program expects.
#include "console/tools/mount_volume.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(MountVolume, NamesTheDevicesCannotHold) {
  const MountedVolume card{MountKind::kCard, "vmc0:", false, 0, -1};
  const MountedVolume partition{MountKind::kPartition, "pfs0:", false, 0, -1};
  const struct {
    const MountedVolume* volume;
    std::string name;
    int refusal;
  } cases[] = {
      {&card, std::string(32, 'a'), 0},
      {&card, std::string(33, 'a'), -ENAMETOOLONG},
      {&card, "BESLES-12345 save.dat", 0},
      {&card, "caf\xC3\xA9", -EINVAL},
      {&card, std::string(40, 'a') + "\xC3\xA9", -ENAMETOOLONG},  // too long before its odd end
      {&card, "\xC3\xA9" + std::string(40, 'a'), -EINVAL},        // odd within its first 32
      {&card, "bell\a", -EINVAL},
      {&partition, std::string(255, 'p'), 0},
      {&partition, std::string(256, 'p'), -ENAMETOOLONG},
      {&partition, "caf\xC3\xA9", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VolumeNameRefusal(*c.volume, c.name.c_str()), c.refusal) << c.name;
}

}  // namespace
