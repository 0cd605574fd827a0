// Allocation: runs searched from the starting point to the part's end with halving
// lengths, then again from the part's start.
#include <gtest/gtest.h>

#include "iop/pfs/pfs_dir.h"
#include "tests/support/pfs_volume_fixture.h"

namespace {

constexpr uint32_t k128M = 0x40000;  // zones 532 to 16383 free when fresh

// Only zones 600 to 603 stay free; every other usable zone is taken.
void LeaveFourFree(PfsVolume& volume) {
  ASSERT_EQ(PfsMarkZones(volume, {532, 0, 600 - 532}, true), 0);
  ASSERT_EQ(PfsMarkZones(volume, {604, 0, 16384 - 604}, true), 0);
  ASSERT_EQ(PfsFreeZones(volume), 4u);
}

TEST(PfsAllocate, FindsFreeZonesBeforeTheStartingPoint) {
  const struct {
    uint32_t from, wanted;
    uint32_t zone, count;
  } cases[] = {
      {1000, 4, 600, 4},  // nothing past 1000: the search starts over at zone 0
      {1000, 8, 600, 4},  // halved to what there is
      {604, 1, 600, 1},
      {601, 4, 601, 3},   // from 601 a shorter run is found before the start is tried
      {0, 2, 600, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << ", " << c.wanted << " wanted");
    PfsVolumeFixture v({k128M});
    LeaveFourFree(*v.volume);
    PfsExtent run;
    ASSERT_EQ(PfsAllocate(*v.volume, 0, c.from, c.wanted, &run), 0);
    EXPECT_EQ(run.zone, c.zone);
    EXPECT_EQ(run.sub, 0);
    EXPECT_EQ(run.count, c.count);
    EXPECT_EQ(PfsFreeZones(*v.volume), 4u - c.count);
  }
  PfsVolumeFixture v({k128M});
  LeaveFourFree(*v.volume);
  PfsExtent run;
  ASSERT_EQ(PfsAllocate(*v.volume, 0, 1000, 4, &run), 0);
  EXPECT_EQ(PfsAllocate(*v.volume, 0, 1000, 1, &run), -IO_ENOSPC);
}

}  // namespace
