#include "console/tools/save_title_line.h"

#include <gtest/gtest.h>

namespace {

// An icon.sys image of 964 bytes with the two-byte title and the second line's offset.
std::vector<uint8_t> IconSys(const std::string& twoByteTitle, uint16_t lineBreak) {
  std::vector<uint8_t> bytes(964, 0);
  bytes[0] = 'P', bytes[1] = 'S', bytes[2] = '2', bytes[3] = 'D';
  bytes[6] = static_cast<uint8_t>(lineBreak & 0xFF);
  bytes[7] = static_cast<uint8_t>(lineBreak >> 8);
  for (size_t i = 0; i < twoByteTitle.size(); ++i) bytes[192 + i] = static_cast<uint8_t>(twoByteTitle[i]);
  return bytes;
}

// Full-width letters: 0x82 0x60 is "A", 0x82 0x81 is "a", 0x82 0x4F is "0".
std::string Wide(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back('\x82');
    out.push_back(static_cast<char>(c >= 'a' ? c - 'a' + 0x81 : c >= 'A' ? c - 'A' + 0x60 : c - '0' + 0x4F));
  }
  return out;
}

TEST(SaveTitleLine, BothLinesWithABlankBetweenThem) {
  EXPECT_EQ(SaveTitleLine(IconSys(Wide("Game") + Wide("Save1"), 8)), "Game Save1");
  EXPECT_EQ(SaveTitleLine(IconSys(Wide("Game") + "\x81\x40" + Wide("Save"), 10)), "Game Save");  // blank kept once
  EXPECT_EQ(SaveTitleLine(IconSys(Wide("OneLine"), 0)), "OneLine");
  EXPECT_EQ(SaveTitleLine(IconSys(Wide("Odd"), 3)), "Odd");  // a break inside a character is no break
  EXPECT_EQ(SaveTitleLine(IconSys(Wide("Short"), 40)), "Short");  // a break past the end
}

TEST(SaveTitleLine, EveryCharacterOfAFullTitleIsShown) {
  const std::string thirtyThree = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg";
  ASSERT_EQ(thirtyThree.size(), 33u);
  EXPECT_EQ(SaveTitleLine(IconSys(Wide(thirtyThree), 0)), thirtyThree);
  // The field's last character ends the title even without its two zero bytes.
  EXPECT_EQ(SaveTitleLine(IconSys(Wide(thirtyThree + "h"), 0)), thirtyThree + "h");
  EXPECT_EQ(SaveTitleLine(std::vector<uint8_t>(100, 0)), "");  // too short to hold a title
}

}  // namespace
