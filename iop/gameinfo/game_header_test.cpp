// The game header's bytes against the installer's layout, written out by hand.
#include "iop/gameinfo/game_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two runs agree with each other: 0x7C000 units of 256 bytes are 248 units of 512 KiB, which
// is the second run's offset.
TEST(GameHeader, BytesMatchTheInstallersDvdExample) {
  GameHeaderFields fields{"Dvd Game: The Sequel!", "SLES_501.23", 0, kGameMediaDvdType,
                          {{0, 0x4420, 0x7C000}, {248, 0x4808, 0xAB580}}};
  const std::vector<uint8_t> bytes = GameHeaderBytes(fields);
  ASSERT_EQ(bytes.size(), 1024u);
  const std::string b(bytes.begin(), bytes.end());
  // The explicit lengths here and below are needed because the expected bytes contain NULs, where
  // a plain literal would be cut off.
  EXPECT_EQ(b.substr(0, 8), std::string("\xed\xfe\xad\xde\x00\x00\x01\x00", 8));
  EXPECT_EQ(b.substr(0x008, 22), std::string("Dvd Game: The Sequel!\0", 22));
  EXPECT_EQ(b.substr(0x0A8, 4), std::string("\x00\x00\x40\x04", 4));
  EXPECT_EQ(b.substr(0x0AC, 13), std::string("SLES_501.23\0\0", 13));
  // The dump of 0x1010e0 to 0x10110f of the installer's example.
  EXPECT_EQ(b.substr(0x0E0, 48), std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x14\x00\x00\x00"
                                             "\x02\x00\x00\x00\x00\x00\x00\x00\x00\x20\x44\x00\x00\x00\xc0\x07"
                                             "\x00\xf8\x00\x00\x00\x08\x48\x00\x00\x80\xb5\x0a\x00\x00\x00\x00",
                                             48));
  EXPECT_EQ(b.substr(0x110), std::string(1024 - 0x110, '\0'));
  GameHeaderFields back;
  ASSERT_TRUE(ParseGameHeader(bytes.data(), &back));
  EXPECT_EQ(back.title, fields.title);
  EXPECT_EQ(back.startup, fields.startup);
  EXPECT_EQ(back.media, 0x14u);
  ASSERT_EQ(back.runs.size(), 2u);
  EXPECT_EQ(back.runs[1].offset, 248u);
  EXPECT_EQ(back.runs[1].length, 0xAB580u);
}

TEST(GameHeader, TitlesOfSixtyFourBytesEndInZeros) {
  // Both texts are too long on purpose: 70 title bytes must be cut to 64 and 16 start-up
  // characters to 12.
  const std::vector<uint8_t> bytes = GameHeaderBytes({std::string(70, 'x'), "ABCDEFGHIJKLMNOP", 2208, kGameMediaCd, {{0, 1, 2}}});
  EXPECT_EQ(std::string(bytes.begin() + 0x008, bytes.begin() + 0x048), std::string(64, 'x'));
  // The byte right after the cut title must stay zero, or a reader would run on past it.
  EXPECT_EQ(bytes[0x048], 0);
  EXPECT_EQ(std::string(bytes.begin() + 0x0AC, bytes.begin() + 0x0B9), std::string("ABCDEFGHIJKL\0", 13));
  EXPECT_EQ(bytes[0x0E8], 0xA0);  // 2208 = 0x08A0
  EXPECT_EQ(bytes[0x0E9], 0x08);
}

TEST(GameHeader, RefusesHeadersWithoutMagicOrRuns) {
  std::vector<uint8_t> bytes = GameHeaderBytes({"T", "S", 0, kGameMediaCd, {{0, 1, 2}}});
  GameHeaderFields fields;
  // The undamaged header must parse first, so that each refusal below is due to the one changed
  // byte.
  EXPECT_TRUE(ParseGameHeader(bytes.data(), &fields));
  // The first two cases change the lowest and highest byte of the magic; the last two are run
  // counts just outside 1 to 64.
  struct Damage {
    size_t at;
    uint8_t value;
  } damages[] = {{0x000, 0}, {0x003, 0xDF}, {0x0F0, 0}, {0x0F0, 65}};
  for (const Damage& d : damages) {
    // A fresh copy for each case keeps the damages from adding up.
    std::vector<uint8_t> copy = bytes;
    copy[d.at] = d.value;
    EXPECT_FALSE(ParseGameHeader(copy.data(), &fields)) << d.at << "=" << int(d.value);
  }
}

}  // namespace
