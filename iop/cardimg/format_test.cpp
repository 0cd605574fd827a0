/*
 * Checks geometry, mounting and formatting on card images held in memory. The format test reads
 * the raw bytes at positions worked out by hand, so it does not depend on the FAT code for the
 * layout, and then mounts the result again with a fresh card. Each MemoryImage is passed by
 * address and has to outlive the cards using it.
 */
#include "iop/cardimg/format.h"

#include <gtest/gtest.h>

#include <memory>

#include "iop/cardimg/card_bytes.h"
#include "iop/cardimg/card_clock.h"
#include "iop/cardimg/dir_entry.h"
#include "iop/cardimg/fat.h"
#include "iop/cardimg/memory_image_test.h"

namespace {

// One row of the geometry table: an image size and what it should give. When rc is not 0 the
// remaining fields are placeholders and are not compared.
struct Geometry {
  uint64_t size;
  int rc;
  bool spare;
  uint32_t pages;
  uint32_t clusters;
};

// A size has to be a whole number of 512-byte or 528-byte pages, so 1000 is refused. 528 bytes
// make one page with a spare area and, rounding down, no cluster; CardFormat has its own, higher
// minimum of 1024 pages.
TEST(CardGeometry, DefaultGeometryFollowsTheImageSize) {
  const Geometry cases[] = {
      {kImage8MiB, 0, false, 16384, 8192},
      {kImage8MiBSpare, 0, true, 16384, 8192},
      {1000, -1, false, 0, 0},
      {0, -1, false, 0, 0},
      {528, 0, true, 1, 0},
  };
  for (const Geometry& c : cases) {
    CardGeometry g{};
    EXPECT_EQ(CardDefaultGeometry(c.size, &g), c.rc) << c.size;
    if (c.rc != 0) continue;
    EXPECT_EQ(g.spare, c.spare) << c.size;
    EXPECT_EQ(g.totalPages, c.pages) << c.size;
    EXPECT_EQ(g.clustersPerCard, c.clusters) << c.size;
  }
}

TEST(CardGeometry, UnformattedImageMountsWithDefaultGeometry) {
  for (const uint32_t size : {kImage8MiB, kImage8MiBSpare}) {
    MemoryImage image{std::vector<uint8_t>(size, 0)};
    auto card = std::make_unique<CardImage>();
    ASSERT_EQ(CardMountImage(card.get(), MemoryIo(&image), size, true), 0);
    EXPECT_FALSE(card->formatted);
    EXPECT_EQ(card->spare, size == kImage8MiBSpare);
    EXPECT_EQ(card->totalPages, 16384u);
    EXPECT_EQ(card->sb.clustersPerCard, 8192u);
    EXPECT_EQ(image.writes, 0) << "the default superblock is not written";
  }
  MemoryImage tiny{std::vector<uint8_t>(1000, 0)};
  auto card = std::make_unique<CardImage>();
  EXPECT_EQ(CardMountImage(card.get(), MemoryIo(&tiny), 1000, true), kCardMountBadSize);
  MemoryImage shortImage{std::vector<uint8_t>(100, 0)};
  // 100 bytes is no valid card size either, yet the short read is what gets reported.
  EXPECT_EQ(CardMountImage(card.get(), MemoryIo(&shortImage), 100, true), kCardMountShortRead);
}

// The parameter is the image size; whether pages carry spare areas is derived from it.
class FormattedCard : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FormattedCard, LayoutIsByteExact) {
  const uint32_t size = GetParam();
  const bool spare = size == kImage8MiBSpare;
  const uint32_t stride = spare ? 528 : 512;
  // The 0x5A fill is neither zero nor the erased value, so a checked byte that formatting failed
  // to write shows up.
  MemoryImage image{std::vector<uint8_t>(size, 0x5A)};
  auto card = std::make_unique<CardImage>();
  CardTimeReset();
  ASSERT_EQ(CardMountImage(card.get(), MemoryIo(&image), size, true), 0);
  ASSERT_EQ(CardFormat(card.get()), 0);
  ASSERT_EQ(image.bytes.size(), size);
  const uint8_t* b = image.bytes.data();
  // Pages are found by stride, 528 bytes with a spare area and 512 without, so the same page
  // numbers serve both images.
  auto page = [&](uint32_t n) { return b + uint64_t{n} * stride; };

  // The string is read up to its first NUL, so this also requires one directly after the version
  // text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b)), "Sony PS2 Memory Card Format 1.2.0.0");
  EXPECT_EQ(CardGet16(b + 0x28), 512);
  EXPECT_EQ(CardGet16(b + 0x2A), 2);
  EXPECT_EQ(CardGet16(b + 0x2C), 16);
  EXPECT_EQ(CardGet16(b + 0x2E), 0xFF00);
  EXPECT_EQ(CardGet32(b + 0x30), 8192u);
  // 41 is the first cluster after the indirect cluster 8 and the 32 FAT clusters 9 to 40. The 32
  // comes from 8135 / 256 + 1.
  EXPECT_EQ(CardGet32(b + 0x34), 41u);
  EXPECT_EQ(CardGet32(b + 0x38), 8135u);
  EXPECT_EQ(CardGet32(b + 0x3C), 0u);
  EXPECT_EQ(CardGet32(b + 0x40), 1023u);
  EXPECT_EQ(CardGet32(b + 0x44), 1022u);
  EXPECT_EQ(CardGet32(b + 0x50), 8u);
  EXPECT_EQ(CardGet32(b + 0x54), 0u);
  EXPECT_EQ(CardGet32(b + 0xD0), 0xFFFFFFFFu);
  EXPECT_EQ(b[0x150], 2);
  EXPECT_EQ(b[0x151], 0x2B);
  EXPECT_EQ(CardGet32(b + 0x158), 256u);
  EXPECT_EQ(CardGet32(b + 0x15C), 8u);
  EXPECT_EQ(CardGet32(b + 0x160), 0xFFFFFFFFu);
  // Integer division rounds down, which gives 7946.
  EXPECT_EQ(CardGet32(b + 0x170), 8192u * 97 / 100);
  EXPECT_EQ(CardGet32(b + 0x17C), 0xFFFFFFFFu);
  EXPECT_EQ(b[0x180], 0xFF) << "the rest of page 0 is erased";

  // Indirect cluster 8 lists FAT clusters 9 to 40.
  const uint8_t* indirect = page(16);
  for (uint32_t k = 0; k < 32; ++k) EXPECT_EQ(CardGet32(indirect + 4 * k), 9 + k);
  // 32 FAT clusters use words 0 to 31, so word 32 is the first that keeps the erased value.
  EXPECT_EQ(CardGet32(indirect + 4 * 32), 0xFFFFFFFFu);
  // FAT: the root's cluster ends its chain, every other cluster below alloc_end is free.
  auto fatWord = [&](uint32_t relative) {
    // Relative cluster 8134 lies in FAT cluster 9 + 31 = 40 at word 198, which is word 70 of page
    // 81.
    const uint32_t fatCluster = 9 + relative / 256;
    const uint32_t inCluster = relative % 256;
    return CardGet32(page(fatCluster * 2 + inCluster / 128) + 4 * (inCluster % 128));
  };
  EXPECT_EQ(fatWord(0), 0xFFFFFFFFu);
  EXPECT_EQ(fatWord(1), 0x7FFFFFFFu);
  EXPECT_EQ(fatWord(8134), 0x7FFFFFFFu);
  // An erased word has bit 31 set, so FatIsFree does not take it for a free cluster.
  EXPECT_EQ(fatWord(8135), 0xFFFFFFFFu) << "words at or above alloc_end stay erased";
  // Root folder at absolute cluster 41.
  CardDirEntry dot, dotdot;
  // Cluster 41 covers pages 82 and 83, one directory entry in each.
  ParseCardDirEntry(page(82), &dot);
  ParseCardDirEntry(page(83), &dotdot);
  EXPECT_EQ(dot.mode, 0x8427);
  // A folder's length counts its entries, here "." and "..".
  EXPECT_EQ(dot.length, 2u);
  EXPECT_STREQ(dot.name, ".");
  EXPECT_EQ(dotdot.mode, 0xA426);
  EXPECT_STREQ(dotdot.name, "..");
  // Erased data pages and their spare codes.
  EXPECT_EQ(page(200)[0], 0xFF);
  if (spare) {
    const uint8_t* spareArea = page(200) + 512;
    for (int q = 0; q < 4; ++q) {
      // An all-0xFF quarter has even parity throughout and gives the same code as a zero one.
      EXPECT_EQ(spareArea[3 * q], 0x77);
      EXPECT_EQ(spareArea[3 * q + 1], 0x7F);
      EXPECT_EQ(spareArea[3 * q + 2], 0x7F);
    }
    for (int i = 12; i < 16; ++i) EXPECT_EQ(spareArea[i], 0xFF);
  }
  EXPECT_TRUE(card->formatted);
  // The count covers absolute clusters 41 to 8134, less the one the root folder occupies: 8093.
  EXPECT_EQ(CardCountFreeClusters(card.get()), 8135 - 41 - 1);

  // Mounting the formatted image again finds the same card.
  auto again = std::make_unique<CardImage>();
  // A new CardImage has none of the first card's caches or fields, so what it finds must come from
  // the image bytes.
  ASSERT_EQ(CardMountImage(again.get(), MemoryIo(&image), size, true), 0);
  EXPECT_TRUE(again->formatted);
  EXPECT_EQ(again->spare, spare);
}

// Both images have 16384 pages, so every expected cluster number is the same and only the stride
// and spare bytes differ.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutSpareAreas, FormattedCard,
                         ::testing::Values(kImage8MiB, kImage8MiBSpare));

TEST(CardFormat, TimeStampsComeFromTheClockOrTheFallBack) {
  // The clock stand-in follows the host; a formatted root carries a year after 2008.
  MemoryImage image{std::vector<uint8_t>(kImage8MiB, 0)};
  auto card = std::make_unique<CardImage>();
  ASSERT_EQ(CardMountImage(card.get(), MemoryIo(&image), kImage8MiB, true), 0);
  ASSERT_EQ(CardFormat(card.get()), 0);
  CardDirEntry dot;
  // Page 82 holds the root's "." entry; this image has no spare areas, so the stride is 512.
  ParseCardDirEntry(image.bytes.data() + 82 * 512, &dot);
  EXPECT_EQ(dot.created[0], 0);
  // Bytes 6 and 7 hold the year as one 16-bit value. Only a lower bound is tested, as the time
  // differs from run to run.
  EXPECT_GE(CardGet16(dot.created + 6), 2008);
}

}  // namespace
