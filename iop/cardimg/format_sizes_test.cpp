// Formatting the larger cards emulators offer (16, 32 and 64 MiB, with and without spare
// areas): superblock fields, the indirect cluster's list of FAT clusters and the FAT,
// each worked out by hand from the layout's formulas.
#include <gtest/gtest.h>

#include <memory>

#include "iop/cardimg/card_bytes.h"
#include "iop/cardimg/card_clock.h"
#include "iop/cardimg/fat.h"
#include "iop/cardimg/format.h"
#include "iop/cardimg/memory_image_test.h"

namespace {

struct LargeCard {
  uint32_t mebibytes;
  uint32_t clusters;     // C = pages / 2
  uint32_t allocOffset;  // 2 * (P - 1) / 1024 + (P - 1) / (4P) + 10
  uint32_t allocEnd;     // C - allocOffset - 16
  uint32_t blocks;       // P / 16: the backup blocks are the last two
  uint32_t indirect1;    // the second indirect list entry (0 when the card has one)
  uint32_t firstFat;     // 8 + (P - 1) / 65536 + 1
  uint32_t fatClusters;  // allocEnd / 256 + 1
  uint32_t limitFigure;  // C * 97 / 100
};

// P = 32768: 63 + 0 + 10 = 73; 16384 - 73 - 16 = 16295; 16295 / 256 + 1 = 64 (9..72).
// P = 65536: 127 + 10 = 137; 32768 - 137 - 16 = 32615; 127 + 1 = 128 (9..136).
// P = 131072: 255 + 10 = 265; 65536 - 265 - 16 = 65255; 254 + 1 = 255 (10..264), listed
// over both pages of indirect cluster 8; the list's second entry is 9 (2 * 9 mod 16 != 0).
const LargeCard kCards[] = {
    {16, 16384, 73, 16295, 2048, 0, 9, 64, 15892},
    {32, 32768, 137, 32615, 4096, 0, 9, 128, 31784},
    {64, 65536, 265, 65255, 8192, 9, 10, 255, 63569},
};

TEST(CardFormatSizes, LargerCardsAreLaidOutByteExactly) {
  for (const LargeCard& c : kCards) {
    for (const bool spare : {false, true}) {
      SCOPED_TRACE(std::to_string(c.mebibytes) + (spare ? " MiB with spare areas" : " MiB"));
      const uint32_t stride = spare ? 528 : 512;
      const uint32_t size = c.clusters * 2 * stride;
      MemoryImage image{std::vector<uint8_t>(size, 0x5A)};
      auto card = std::make_unique<CardImage>();
      CardTimeReset();
      ASSERT_EQ(CardMountImage(card.get(), MemoryIo(&image), size, true), 0);
      ASSERT_EQ(CardFormat(card.get()), 0);
      const uint8_t* b = image.bytes.data();
      auto page = [&](uint32_t n) { return b + uint64_t{n} * stride; };
      EXPECT_EQ(CardGet32(b + 0x30), c.clusters);
      EXPECT_EQ(CardGet32(b + 0x34), c.allocOffset);
      EXPECT_EQ(CardGet32(b + 0x38), c.allocEnd);
      EXPECT_EQ(CardGet32(b + 0x40), c.blocks - 1);
      EXPECT_EQ(CardGet32(b + 0x44), c.blocks - 2);
      EXPECT_EQ(CardGet32(b + 0x50), 8u);
      EXPECT_EQ(CardGet32(b + 0x54), c.indirect1);
      EXPECT_EQ(CardGet32(b + 0x58), 0u);
      EXPECT_EQ(CardGet32(b + 0x15C), c.mebibytes);
      EXPECT_EQ(CardGet32(b + 0x170), c.limitFigure);
      // Indirect cluster 8 (pages 16 and 17) lists the FAT clusters, then erased words.
      for (uint32_t k = 0; k < c.fatClusters; ++k)
        ASSERT_EQ(CardGet32(page(16 + k / 128) + 4 * (k % 128)), c.firstFat + k) << k;
      if (c.fatClusters % 128 != 0) {
        EXPECT_EQ(CardGet32(page(16 + c.fatClusters / 128) + 4 * (c.fatClusters % 128)), 0xFFFFFFFFu);
      }
      // The last FAT cluster ends right below the first data cluster.
      EXPECT_EQ(c.firstFat + c.fatClusters, c.allocOffset);
      auto fatWord = [&](uint32_t relative) {
        const uint32_t fatCluster = c.firstFat + relative / 256;
        return CardGet32(page(fatCluster * 2 + (relative % 256) / 128) + 4 * (relative % 128));
      };
      EXPECT_EQ(fatWord(0), 0xFFFFFFFFu);
      EXPECT_EQ(fatWord(c.allocEnd - 1), 0x7FFFFFFFu);
      EXPECT_EQ(fatWord(c.allocEnd), 0xFFFFFFFFu) << "words at or above alloc_end stay erased";
      // The driver reads them back: the FAT word of the last cluster, and the free count.
      uint32_t word = 0;
      ASSERT_EQ(CardFatGet(card.get(), c.allocEnd - 1, &word), 0);
      EXPECT_EQ(word, 0x7FFFFFFFu);
      EXPECT_EQ(CardCountFreeClusters(card.get()), static_cast<int>(c.allocEnd - c.allocOffset - 1));
      auto again = std::make_unique<CardImage>();
      ASSERT_EQ(CardMountImage(again.get(), MemoryIo(&image), size, true), 0);
      EXPECT_TRUE(again->formatted);
      EXPECT_EQ(again->spare, spare);
    }
  }
}

TEST(CardFormatSizes, CardsAbove64MiBAreRefused) {
  const uint32_t size = 128u << 20;  // 262144 pages
  MemoryImage image{std::vector<uint8_t>(size, 0)};
  auto card = std::make_unique<CardImage>();
  ASSERT_EQ(CardMountImage(card.get(), MemoryIo(&image), size, true), 0);
  EXPECT_LT(CardFormat(card.get()), 0);
  EXPECT_EQ(image.writes, 0);
}

}  // namespace
