#include "iop/apadisk/apa_header.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(ApaHeader, IdentificationIsTheConsoleText) {
  EXPECT_EQ(std::memcmp(ApaIdentification(), "Sony Computer Entertainment Inc.", 32), 0);
}

TEST(ApaHeader, SizesAndNames) {
  struct Case {
    uint32_t total, max;
  } cases[] = {{78165360, 0x200000}, {0x1000000, 0x40000}, {0x1000040, 0x80000}, {0x1000001, 0x40000}, {63, 0}};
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
