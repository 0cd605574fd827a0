/*
 * Runs the file calls against a plain string on freshly formatted in-memory images of two sizes,
 * then checks the card's time stamps with a clock the test can fail or pin. The clock test changes
 * state shared by the whole process, so it resets that state at both ends.
 */
#include "iop/cardimg/card_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "iop/cardimg/card_clock.h"
#include "iop/cardimg/card_ops.h"
#include "iop/cardimg/format.h"
#include "iop/cardimg/memory_image_test.h"
#include "console/clock.h"

namespace {

class CardFileModel : public ::testing::TestWithParam<uint32_t> {};

// Reads and writes at random positions and lengths, across page, spare-area and cluster
// boundaries, agree with a plain byte string.
TEST_P(CardFileModel, RandomAccessMatchesAPlainBuffer) {
  // The image starts as zeros, so mounting succeeds without a file system and CardFormat has to
  // come before the first open.
  MemoryImage image{std::vector<uint8_t>(GetParam(), 0)};
  auto card = std::make_unique<CardImage>();
  ASSERT_EQ(CardMountImage(card.get(), MemoryIo(&image), GetParam(), true), 0);
  ASSERT_EQ(CardFormat(card.get()), 0);
  CardFile file;
  ASSERT_EQ(CardOpenFile(card.get(), "/model", FIO_O_RDWR | FIO_O_CREAT, &file), 0);
  std::string model;
  // A fixed seed repeats the same sequence, so a failing step can be reproduced.
  std::mt19937 random(11);
  for (int step = 0; step < 300; ++step) {
    // The position may equal the size but not pass it, because CardSeekFile refuses targets beyond
    // the end. At the end, a write appends and a read returns 0.
    const uint32_t at = model.empty() ? 0 : random() % (model.size() + 1);
    const uint32_t length = random() % 3 == 0 ? random() % 5000 : random() % 700;
    ASSERT_EQ(CardSeekFile(&file, at, FIO_SEEK_SET), static_cast<int>(at));
    if (random() % 2) {
      std::string bytes(length, '\0');
      for (auto& b : bytes) b = static_cast<char>(random());
      ASSERT_EQ(CardWriteFile(card.get(), &file, reinterpret_cast<const uint8_t*>(bytes.data()), length),
                static_cast<int>(length));
      // A write inside the string must keep its tail, so it only grows: 200 bytes at 900 turn a
      // size of 1000 into 1100.
      if (at + length > model.size()) model.resize(at + length);
      model.replace(at, length, bytes);
    } else {
      std::string got(length, '\0');
      const int n = CardReadFile(card.get(), &file, reinterpret_cast<uint8_t*>(got.data()), length);
      const uint32_t expected = std::min<uint32_t>(length, static_cast<uint32_t>(model.size()) - at);
      ASSERT_EQ(n, static_cast<int>(expected));
      ASSERT_EQ(got.substr(0, expected), model.substr(at, expected)) << "step " << step;
    }
  }
  // The size is asked for by path, not taken from the open CardFile, to check what the writes
  // recorded on the card.
  iox_stat_t stat;
  ASSERT_EQ(CardGetStat(card.get(), "/model", &stat), 0);
  EXPECT_EQ(stat.size, model.size());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSpareAreas, CardFileModel,
                         ::testing::Values(kImage8MiB, kImage8MiBSpare));

TEST(CardClock, StampsAreJapanTimeWithTheFallBackWhenTheClockFails) {
  CardTimeReset();
  ConsoleSetRtcReadable(false);
  uint8_t now[8];
  CardTimeNow(now);
  const uint8_t fallBack[8] = {0, 0, 0, 10, 1, 1, 2008 & 0xFF, 2008 >> 8};
  EXPECT_EQ(std::memcmp(now, fallBack, 8), 0);
  ConsoleSetRtcReadable(true);
  ConsolePinRtc(1262304000);  // 2010-01-01 00:00:00 UTC is 09:00 in Japan
  CardTimeNow(now);
  const uint8_t japan[8] = {0, 0, 0, 9, 1, 1, 2010 & 0xFF, 2010 >> 8};
  EXPECT_EQ(std::memcmp(now, japan, 8), 0);
  // Once read, a failing clock repeats the last time read.
  ConsoleSetRtcReadable(false);
  CardTimeNow(now);
  EXPECT_EQ(std::memcmp(now, japan, 8), 0);
  ConsoleSetRtcReadable(true);
  ConsoleFollowHostRtc();
  CardTimeReset();
}

}  // namespace
