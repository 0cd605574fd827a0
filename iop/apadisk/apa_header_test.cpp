#include "iop/apadisk/apa_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "console/clock.h"

namespace {

TEST(ApaHeader, RoundTripKeepsForeignFieldsAndChecksums) {
  uint8_t bytes[kApaHeaderSize] = {};
  ApaPut32(bytes + 0x04, kApaMagic);
  ApaPut32(bytes + 0x40, 0);
  std::memcpy(bytes + 0x10, "__mbr", 5);
  std::memcpy(bytes + 0x30, "PASSWORD", 8);  // other tools put passwords in "__mbr"
  ApaPut32(bytes + 0x60, 0x205);
  std::memcpy(bytes + 0x100, ApaIdentification(), 32);
  bytes[0x3F0] = 0xAB;  // a byte this driver does not know
  ApaPut32(bytes, ApaChecksum(bytes));
  EXPECT_EQ(ApaCheckHeaderBytes(bytes, 0), ApaHeaderCheck::Valid);

  ApaHeader header;
  ApaHeaderFromBytes(bytes, header);
  EXPECT_EQ(header.version, 0x205u);
  EXPECT_EQ(std::memcmp(header.password1, "PASSWORD", 8), 0);
  uint8_t again[kApaHeaderSize];
  ApaHeaderToBytes(header, again);
  EXPECT_EQ(std::memcmp(bytes, again, kApaHeaderSize), 0);
}

TEST(ApaHeader, CheckTellsWhatIsWrong) {
  uint8_t bytes[kApaHeaderSize] = {};
  ApaPut32(bytes + 0x04, kApaMagic);
  ApaPut32(bytes + 0x40, 0x40000);
  ApaPut32(bytes, ApaChecksum(bytes));
  EXPECT_EQ(ApaCheckHeaderBytes(bytes, 0x40000), ApaHeaderCheck::Valid);
  EXPECT_EQ(ApaCheckHeaderBytes(bytes, 0x80000), ApaHeaderCheck::WrongStart);
  bytes[0x200] = 1;
  EXPECT_EQ(ApaCheckHeaderBytes(bytes, 0x40000), ApaHeaderCheck::BadChecksum);
  ApaPut32(bytes + 0x04, 0x12345678);
  EXPECT_EQ(ApaCheckHeaderBytes(bytes, 0x40000), ApaHeaderCheck::BadMagic);
  // Header 0 must carry the identification text.
  uint8_t zero[kApaHeaderSize] = {};
  ApaPut32(zero + 0x04, kApaMagic);
  ApaPut32(zero, ApaChecksum(zero));
  EXPECT_EQ(ApaCheckHeaderBytes(zero, 0), ApaHeaderCheck::BadIdentification);
}

// The checksum pinned on a header whose sum was worked out by hand: the wrapping sum
// of the 255 words at 0x004 to 0x3FC, the checksum word itself left out.
TEST(ApaHeader, ChecksumOfAHandMadeHeader) {
  uint8_t bytes[kApaHeaderSize] = {};
  const std::pair<unsigned, uint32_t> words[] = {
      {0x000, 0xDEADBEEF},  // the stored checksum: not part of the sum
      {0x004, 0x00415041},  // magic
      {0x008, 0x00040000},  // next
      {0x00C, 0x00000123},  // prev
      {0x010, 0x656E5F5F},  // "__ne"
      {0x014, 0x00000074},  // "t"
      {0x040, 0x00040000},  // start
      {0x044, 0x00040000},  // length
      {0x048, 0x00000100},  // type 0x100, flags 0
      {0x3FC, 0xFFFFFFFF},  // the last word counted: makes the sum wrap
  };
  for (const auto& [offset, value] : words) ApaPut32(bytes + offset, value);
  // 0x00415041 + 0x40000 + 0x123 + 0x656E5F5F + 0x74 + 0x40000 + 0x40000 + 0x100 = 0x65BBB237,
  // and 0xFFFFFFFF takes one off.
  EXPECT_EQ(ApaChecksum(bytes), 0x65BBB236u);
  ApaPut32(bytes, 0x65BBB236u);
  EXPECT_EQ(ApaCheckHeaderBytes(bytes, 0x40000), ApaHeaderCheck::Valid);
}

TEST(ApaHeader, IdentificationIsTheConsoleText) {
  EXPECT_EQ(std::memcmp(ApaIdentification(), "Sony Computer Entertainment Inc.", 32), 0);
}

TEST(ApaHeader, SizesAndNames) {
  struct Case {
    uint32_t total, max;
  } cases[] = {// a 64th of the disk rounded up to a power of two, but never below 1 GiB
               {78165360, 0x200000}, {0x8000000, 0x200000}, {0x8000040, 0x400000},
               {0x10000000, 0x400000}, {0x20000000, 0x800000}, {0xFFFFFFFF, 0x4000000},
               {0x1000000, 0x200000}, {0x5969000, 0x200000}, {0x1DCD65, 0x200000}, {63, 0}};
  for (const Case& c : cases) EXPECT_EQ(ApaMaxPartitionSize(c.total), c.max) << c.total;
  EXPECT_EQ(ApaSizeFromName("128M"), 0x40000u);
  EXPECT_EQ(ApaSizeFromName("1G"), 0x200000u);
  EXPECT_EQ(ApaSizeFromName("32G"), 0x4000000u);
  EXPECT_EQ(ApaSizeFromName("64G"), 0u);
  EXPECT_EQ(ApaSizeFromName("100M"), 0u);
  EXPECT_STREQ(ApaSizeName(0x80000), "256M");
}

TEST(ApaHeader, TimeStampFromTheClockOrTheFallBack) {
  ConsolePinRtc(1700000000);  // 2023-11-14 22:13:20 UTC, 2023-11-15 07:13:20 in Japan
  uint8_t stamp[8];
  ApaCurrentTime(stamp);
  const uint8_t expected[8] = {0, 20, 13, 7, 15, 11, 0xE7, 0x07};
  EXPECT_EQ(std::memcmp(stamp, expected, 8), 0);
  ConsoleSetRtcReadable(false);
  ApaCurrentTime(stamp);
  const uint8_t fallBack[8] = {0, 13, 14, 10, 13, 1, 0xD3, 0x07};
  EXPECT_EQ(std::memcmp(stamp, fallBack, 8), 0);
  ConsoleSetRtcReadable(true);
  ConsoleFollowHostRtc();
}

}  // namespace
