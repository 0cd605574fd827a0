// The packing layers of save archives: LZARI both ways, zlib unpacking (stored, fixed
// and dynamic blocks, streams made by another implementation), and the checksums.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "main/browser/saves/save_cbs_cipher.h"
#include "main/browser/saves/save_crc32.h"
#include "main/browser/saves/save_decoders.h"
#include "main/browser/saves/save_inflate.h"
#include "main/browser/saves/save_lzari.h"
#include "tests/support/save_archives.h"

namespace {

using save_archives::Bytes;
using save_archives::FromHex;
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(SaveChecksums, MatchTheStandardCheckValues) {
  const Bytes digits = Of("123456789");
  // Nine digits take both paths of Crc32: one step of eight bytes through the tables, then the
  // ninth byte through the single-byte loop.
  EXPECT_EQ(Crc32(0, digits.data(), digits.size()), 0xCBF43926u);
  // Continued over two pieces, as the archive writer does around its own CRC field.
  EXPECT_EQ(Crc32(Crc32(0, digits.data(), 4), digits.data() + 4, 5), 0xCBF43926u);
  // Long enough to be taken eight bytes at a time, then the rest one by one.
  const Bytes fox = Of("The quick brown fox jumps over the lazy dog");
  // 43 bytes: five steps of eight, then three single bytes.
  EXPECT_EQ(Crc32(0, fox.data(), fox.size()), 0x414FA339u);
  const Bytes abc = Of("abc");
  // Adler-32 keeps two sums. The low half is 1 + 97 + 98 + 99 = 295 = 0x127; the high half adds up
  // the low one after each byte, 98 + 196 + 295 = 589 = 0x24D.
  EXPECT_EQ(Adler32(abc.data(), abc.size()), 0x024D0127u);
  // The SharkPort shift-sum: 'a' (0x61), then 'b' << (0x61 % 24 = 1) = 0xC4, sum 0x125.
  EXPECT_EQ(SharkPortChecksum(Of("ab").data(), 2), 0x125u);
}

TEST(SaveCipher, IsItsOwnInverseAndStartsFromTheFixedState) {
  // XOR with zero leaves the keystream itself, so the first byte below is the cipher's first
  // output.
  Bytes zeros(4, 0);
  CbsCrypt(zeros.data(), zeros.size());
  // i = 1; j = S[1] = 0x1f; S[1] and S[31] (0x62) swap; out: S[(0x62 + 0x1f) & 255 = 0x81] = 0xcf.
  EXPECT_EQ(zeros[0], 0xCF);
  Bytes text = Of("kestrel card save");
  CbsCrypt(text.data(), text.size());
  // Without this check a cipher that changed nothing would pass the round trip below.
  EXPECT_NE(text, Of("kestrel card save"));
  // This restores the text only because the second call starts again from the fixed state; a
  // keystream that ran on from the first call would not cancel.
  CbsCrypt(text.data(), text.size());
  EXPECT_EQ(text, Of("kestrel card save"));
}

// Passes the input's own size as the declared length, so the stream must unpack to exactly that
// many bytes. A failed decode does not stop the helper, so the comparison is reported as well.
void ExpectUnpacksTo(const Bytes& packed, const Bytes& input) {
  Bytes out;
  std::string why;
  EXPECT_TRUE(LzariDecode(packed.data(), packed.size(), input.size(), &out, &why)) << why;
  EXPECT_TRUE(out == input);
}

TEST(Lzari, RoundTripsEveryKindOfInput) {
  // The C++ standard fixes the output of mt19937, so seed 7 gives the same noise with any library.
  std::mt19937 random(7);
  Bytes noise(70000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  Bytes mixed;
  // Mostly runs of six equal bytes between random ones. The run value rises every 300 bytes and
  // ends at 49999 / 300 = 166, which still fits a byte.
  for (int i = 0; i < 50000; ++i) mixed.push_back(i % 7 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 300));
  const struct {
    const char* label;
    Bytes input;
  } cases[] = {
      {"empty", {}},
      {"one byte", Of("x")},
      {"spaces, matched into the window's fill", Bytes(200, ' ')},
      {"one byte repeated (overlapping copies)", Bytes(10000, 'z')},
      {"noise (literals, many model halvings)", noise},
      {"mixed runs and noise", mixed},
      {"repeats further back than the window", [&] {
         // The second copy lies 5000 bytes after the first, more than the window's 4096, so it
         // cannot be packed as matches into the first.
         Bytes b(noise.begin(), noise.begin() + 5000);
         b.insert(b.end(), noise.begin(), noise.begin() + 5000);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectUnpacksTo(LzariEncode(c.input.data(), c.input.size()), c.input);
  }
  // Matches reach 60 bytes, so about 167 of them cover the 10000, and the bound leaves a little
  // over two bytes for each.
  EXPECT_LT(LzariEncode(Bytes(10000, 'z').data(), 10000).size(), 400u);
}

// Numbers from a linear congruential generator, so that the inputs below are fixed.
Bytes Generated(size_t count, uint32_t seed) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on any platform. The
    // sizes and CRCs of the longer streams below depend on these constants and on the seeds.
    seed = seed * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods;
    // the lowest one merely alternates.
    out.push_back(static_cast<uint8_t>(seed >> 24));
  }
  return out;
}

// A save-like pattern: runs of a byte that changes every 1024, every fifth byte noise.
Bytes SaveLike(size_t count) {
  const Bytes noise = Generated(count, 7);
  Bytes out(count);
  // Index 1025 is a multiple of 5 and takes noise; 1026 gives 1026 >> 10 = 1. At 256 KiB, the
  // largest count used here, the last index gives 255; a longer input would start again at 0.
  for (size_t i = 0; i < count; ++i) out[i] = i % 5 == 0 ? noise[i] : static_cast<uint8_t>(i >> 10);
  return out;
}

// Holds the packer to exact bytes: a change in which matches it picks or how its model adapts
// fails here even when the result still unpacks.
TEST(Lzari, PacksToTheStreamsOfAnEarlierPackerAndUnpacksThem) {
  // The streams were made by an earlier, separately written packer (bit by bit, its
  // counts in a tree); the longer ones are given by length and CRC-32.
  const Bytes farRepeat = [] {
    Bytes b = Generated(4100, 1);
    b.insert(b.end(), b.begin() + 5, b.begin() + 45);  // a match 4095 back, the farthest
    return b;
  }();
  const struct {
    const char* label;
    Bytes input;
    std::string hex;
    size_t size;
    uint32_t crc;
  } cases[] = {
      {"a word repeated", Of("hello hello hello hello"), "aaf1c0d07144c0b9e0", 9, 0xae07ec70},
      {"zeros", Bytes(300, 0), "ff2fa97f873fffffffaf81e8", 12, 0x8be20bd0},
      {"every byte once (literals only)", [] {
         Bytes b;
         // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
         // end.
         for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
         return b;
       }(),
       "fffea9d6602eaf0a38b4b574122b9f7d6600a7242952f3633be4a6eb65a7094fe145325a3eb0b96fcbd624ba540b6108e19f66dd0a"
       "de147601ad40af39b6b5d7fcd11f717e08ca9f8d56dfc3be36a3d45ecb84cb29c1b7d18ff30976fdc2da96f5ef97c84ab2b68c53e543"
       "e17ade101a74f561884924e8835a5f2a9acdb9a541db31d0854236b8974ce4d90bf0ecb338aefb882d5f51f1649c6b173bba732708bc"
       "ee5b83be35ca4eda935037543e4ebcd80ac074d8a56435ed14ad6fe45847268ed3e5ebe21efb6d1d3d52d2d5809b1ae9a0e43ed4c4fc"
       "14a59e0262e37d44e5b49331a9e1f9755dcda7df0578bbe032756a8958cb7fd1f4c177775da42cb83109be759b53be18bffc71e56530"
       "3618a1a6430a2b8922894878",
       281, 0x110efbe5},
      {"a repeat at the window's far end", farRepeat, "", 4179, 0x904d6dd3},
      {"save-like runs and noise", SaveLike(20000), "", 8818, 0x95934a5e},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes packed = LzariEncode(c.input.data(), c.input.size());
    // An empty hex marks a case known only by its size and CRC.
    if (!c.hex.empty()) {
      EXPECT_EQ(packed, FromHex(c.hex));
    }
    EXPECT_EQ(packed.size(), c.size);
    EXPECT_EQ(Crc32(0, packed.data(), packed.size()), c.crc);
    ExpectUnpacksTo(packed, c.input);
  }
}

TEST(Lzari, RoundTripsAroundTheWindowAndMatchLimits) {
  // The lengths below sit on the packer's limits: a window of 4096, matches of at most 60, and a
  // fill of 4096 - 60 = 4036 bytes.
  const Bytes noise = Generated(70000, 3);
  const auto run = [](size_t count, uint8_t value, const Bytes& tail) {
    Bytes b(count, value);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // The first 'r' has nothing to match in a window of spaces, so it is a literal. A run of 61 is
  // then that literal and one full match of 60; a run of 60 needs 59, and a run of 63 leaves two
  // bytes after the full match.
  const struct {
    const char* label;
    Bytes input;
  } cases[] = {
      {"zeros, 256 KiB (matches of 60 at distance 1)", Bytes(256 * 1024, 0)},
      {"noise, 64 KiB (no matches)", Bytes(noise.begin(), noise.begin() + 65536)},
      {"save-like, 256 KiB", SaveLike(256 * 1024)},
      {"one short of the window's fill", Bytes(noise.begin(), noise.begin() + 4035)},
      {"the window's fill exactly", Bytes(noise.begin(), noise.begin() + 4036)},
      {"a window", Bytes(noise.begin(), noise.begin() + 4096)},
      {"a window and one", Bytes(noise.begin(), noise.begin() + 4097)},
      {"a run of 60 then noise", run(60, 'r', Bytes(noise.begin(), noise.begin() + 10))},
      {"a run of 61 then noise", run(61, 'r', Bytes(noise.begin(), noise.begin() + 10))},
      {"a run of 63 (a match cut by the end)", run(63, 'r', {})},
      {"spaces only (all from the window's fill)", Bytes(4100, ' ')},
      {"noise then the same noise again", [&] {
         // Here the repeat is 3000 back, inside the window, so the second copy can be packed as
         // matches.
         Bytes b(noise.begin(), noise.begin() + 3000);
         b.insert(b.end(), noise.begin(), noise.begin() + 3000);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectUnpacksTo(LzariEncode(c.input.data(), c.input.size()), c.input);
  }
}

TEST(Lzari, AStreamThatEndsEarlyOrRunsPastItsSizeIsRefused) {
  const Bytes text(5000, 'q');
  const Bytes packed = LzariEncode(text.data(), text.size());
  Bytes out;
  std::string why;
  // A bomb: a few bytes that claim far more output.
  EXPECT_FALSE(LzariDecode(packed.data(), 8, 50 << 20, &out, &why));
  EXPECT_NE(why.find("ends before"), std::string::npos) << why;
  // What was decoded before the refusal stays in out; the bound shows that the claimed 50 MiB was
  // not filled in.
  EXPECT_LT(out.size(), 10000u);
  // Matches of up to 60 bytes cannot stop at 4999 when the encoder wrote 5000.
  EXPECT_FALSE(LzariDecode(packed.data(), packed.size(), 4999, &out, &why));
  EXPECT_NE(why.find("unpacks past the size"), std::string::npos) << why;
}

// Must stay byte for byte the text inside the "dynamic codes" stream below. Numbers 0 to 9 give
// ten lines of 71 bytes and 10 to 39 thirty of 72: 710 + 2160 = 2870.
std::string DynamicText() {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "line " + std::to_string(i) + " of the kestrel test text, with words repeated: save card folder\n";
  return text;  // 2870 bytes
}

TEST(Inflate, UnpacksStreamsOfAnotherImplementation) {
  const struct {
    const char* label;
    Bytes stream;
    std::string text;
  } cases[] = {
      {"stored block", FromHex("7801010300fcff616263024d0127"), "abc"},
      {"fixed codes", FromHex("78dacb48cdc9c957c8402701680308b1"), "hello hello hello hello"},
      {"dynamic codes",
       FromHex("78daadd63d0ec2300c40e19d53f8000cd8e6ff3651e3aa1511416944393ee50cbcc5dedef4c972999f2107a9a3f429e4"
               "114b6f51a46f7b1b9fbe9775ee93acb5e5455abc22f5c87759d23b64482dcb584b8eb62bbf8c32196332ce648e4ce6c4"
               "64ce4ce6c264ae4ce606f1a318438e1582ac906485282b645921cc0a695688b3429e0df26cd45d863c1be4d920cf0679"
               "36c8b3419e0df26c9067873c3be4d9a94703f2ec9067873c3be4d921cf0e79f6ff3d7f010378fc56"),
       DynamicText()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes out;
    std::string why;
    // The text's size is the declared length, which ZlibInflate must meet exactly. A failure here
    // ends the whole test, so later cases do not run.
    ASSERT_TRUE(ZlibInflate(c.stream.data(), c.stream.size(), c.text.size(), &out, &why)) << why;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.text);
  }
}

TEST(Inflate, DamagedStreamsAreRefusedWithTheirReason) {
  const Bytes fixed = FromHex("78dacb48cdc9c957c8402701680308b1");
  // Works on a copy, so a case's damage does not reach the next one.
  const auto changed = [&](size_t at, uint8_t value) {
    Bytes b = fixed;
    b[at] = value;
    return b;
  };
  // The sound stream is 16 bytes and unpacks to 23. Byte 15 is therefore the last byte of its
  // Adler-32, cutting three bytes leaves one of the checksum's four, and the lengths 22 and 24
  // miss the true size by one on either side.
  const struct {
    const char* label;
    Bytes stream;
    size_t length;
    const char* reason;
  } cases[] = {
      {"wrong header", changed(0, 0x79), 23, "not a zlib stream"},
      {"wrong checksum", changed(15, 0xB2), 23, "checksum (Adler-32) is wrong"},
      {"cut before the checksum", Bytes(fixed.begin(), fixed.end() - 3), 23, "ends before its checksum"},
      {"more output than declared", fixed, 22, "unpacks past the size"},
      {"less output than declared", fixed, 24, "fewer bytes than"},
      {"stored length not inverted", FromHex("7801010300fcfe616263024d0127"), 3, "stored block"},
      {"block type 3", FromHex("7801070000000000"), 3, "unknown type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes out;
    std::string why;
    EXPECT_FALSE(ZlibInflate(c.stream.data(), c.stream.size(), c.length, &out, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // A refused stream may leave partial output, but not more than the declared length.
    EXPECT_LE(out.size(), c.length);
  }
}

}  // namespace
