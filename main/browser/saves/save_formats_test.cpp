// The save-archive readers: each format's small hand-laid archive unpacked to the same
// folder; damaged archives refused each with its reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/browser/saves/save_decoders.h"
#include "main/browser/saves/save_image.h"
#include "tests/support/save_archives.h"

namespace {

using namespace save_archives;

// Puts the date and time into one string, so that a single comparison covers all six fields and a
// failure shows both stamps readably.
std::string Stamp(const DateTime8& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Min, t.Sec);
  return text;
}

struct FormatCase {
  const char* label;
  // A function rather than the bytes, so the archive is built while the test runs and not during
  // static initialization.
  std::function<Bytes()> build;
  SaveFormat format;
  bool keepsRecords;  // modes and times
  const char* archiveTitle;
};

// SharkArchive takes an argument with a default. Defaults are not part of a function's type, so it
// needs the lambda to fit std::function<Bytes()>, where the others are named directly.
const FormatCase kFormats[] = {
    {"max", MaxArchive, SaveFormat::kMax, false, "Test"},
    {"cbs", CbsArchive, SaveFormat::kCbs, true, "Test"},
    {"sps", [] { return SharkArchive(); }, SaveFormat::kSharkPort, true, "Test"},
    {"psv", PsvArchive, SaveFormat::kPsv, true, ""},
};

TEST(SaveFormats, EachFormatUnpacksToTheSameFolder) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.label);
    const Bytes archive = c.build();
    SaveImage image;
    std::string why;
    ASSERT_TRUE(DecodeSaveArchive(archive.data(), archive.size(), kLargestSaveBytes, &image, &why)) << why;
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.folderName, kFolder);
    // For ".max", which stores no modes, this is the default; the mode must satisfy IsFolderMode,
    // and 0x8427 & 0x8030 = 0x8020 does.
    EXPECT_EQ(image.folderMode, 0x8427);
    EXPECT_EQ(image.archiveTitle, c.archiveTitle);
    ASSERT_EQ(image.files.size(), 2u);
    EXPECT_EQ(image.files[0].name, "icon.sys");
    EXPECT_EQ(Text(image.files[0].bytes), kIconSys);
    EXPECT_EQ(image.files[1].name, "DATA");
    EXPECT_EQ(Text(image.files[1].bytes), kData);
    // The sum of the two files' bytes alone, without record headers or fill.
    EXPECT_EQ(image.memberBytes, 321u);
    if (c.keepsRecords) {
      // Differs from kDefaultFileMode (0x8417), so it shows that the mode came from the archive.
      // The second file's mode equals the default and could not show that.
      EXPECT_EQ(image.files[0].mode, 0x8497);
      EXPECT_EQ(image.files[1].mode, 0x8417);
      EXPECT_EQ(Stamp(image.created), "2024-05-06 07:08:09");
      EXPECT_EQ(Stamp(image.files[1].modified), "2024-05-07 01:02:03");
    } else {  // .max keeps neither: the card's defaults and times
      EXPECT_EQ(image.files[0].mode, 0x8417);
      EXPECT_TRUE(IsUnknownStamp(image.created));
      EXPECT_TRUE(IsUnknownStamp(image.files[1].modified));
    }
  }
}

struct DamageCase {
  const char* label;
  std::function<Bytes()> build;
  // A part of the expected message: rewording a refusal in a reader can fail these cases.
  const char* reason;
};

// keep must not exceed the archive's size, or resize would append zeros instead of cutting.
Bytes Cut(Bytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}
Bytes With32(Bytes bytes, size_t at, uint32_t value) {
  Put32(&bytes, at, value);
  return bytes;
}
Bytes Flip(Bytes bytes, size_t at) {
  // Inverting one bit changes the byte whatever it held, which writing a fixed value would not
  // ensure.
  bytes[at] ^= 0x40;
  return bytes;
}

TEST(SaveFormats, DamagedArchivesAreRefusedWithTheirReason) {
  // Comes to 0x30. The body length is the word just before it, at sharkBody - 4, which one case
  // below overwrites with 5000.
  const size_t sharkBody = 0x15 + 8 + 11 + 4 + 4;  // after the texts and the body length
  // Each case should damage one thing and leave the checks before it satisfied, or another reason
  // would be reported first. The ".cbs" lengths surround the true 449 (321 bytes of files and two
  // headers of 64): 400 is too small, 500 too large, and 0xFFFFFFF0 is refused against the limit
  // before anything is unpacked. A bit flipped in the encrypted ".cbs" body flips the same bit of
  // the zlib stream, since the cipher is an XOR.
  const DamageCase cases[] = {
      {"max cut short", [] { return Cut(MaxArchive(), 0x50); }, "shorter than its header"},
      {"max wrong crc", [] { return Flip(MaxArchive(), 0x60); }, "checksum (CRC-32) is wrong"},
      // With the CRC field 0 (not kept) the damage is found by the decoder instead.
      {"max stream cut", [] { return With32(Cut(MaxArchive(), 0x5C + 20), 0x0C, 0); }, "ends before the size"},
      {"max bomb", [] { return With32(With32(MaxArchive(), 0x58, 0x7FFFFFFF), 0x0C, 0); }, "more than the card can take"},
      {"max too many files", [] { return With32(With32(MaxArchive(), 0x54, 12), 0x0C, 0); }, "more files than"},
      {"max unpacks past its size", [] { return With32(With32(MaxArchive(), 0x58, 300), 0x0C, 0); },
       "unpacks past the size"},
      {"max record past the data", [] { return With32(With32(MaxArchive(), 0x54, 3), 0x0C, 0); },
       "ends inside a file's record"},
      {"cbs cut short", [] { return Cut(CbsArchive(), 0x128 + 30); }, "compressed data"},
      {"cbs bit flipped", [] { return Flip(CbsArchive(), 0x128 + 60); }, "compressed data"},
      {"cbs declares less", [] { return With32(CbsArchive(), 0x0C, 400); }, "unpacks past the size"},
      {"cbs declares more", [] { return With32(CbsArchive(), 0x0C, 500); }, "fewer bytes than"},
      {"cbs bomb", [] { return With32(CbsArchive(), 0x0C, 0xFFFFFFF0); }, "more than the card can take"},
      {"cbs data offset", [] { return With32(CbsArchive(), 0x08, 5000); }, "data offset"},
      {"sps wrong checksum", [] { return SharkArchive(0x2C336547); }, "checksum is wrong"},
      {"sps cut before checksum", [] { const Bytes a = SharkArchive(); return Cut(a, a.size() - 2); },
       "ends before its checksum"},
      {"sps body past the end", [=] { return With32(SharkArchive(), sharkBody - 4, 5000); }, "runs past the end"},
      {"sps text past the end", [] { return With32(SharkArchive(), 0x15, 1 << 30); }, "header texts"},
      {"sps not a ps2 folder", [=] { Bytes a = SharkArchive(0); a[sharkBody + 0x4E] = 0x84; a[sharkBody + 0x4F] = 0x17;
                                      // 0x84 and 0x17 are the mode word 0x8417, high byte first: a
                                      // file's mode, for which IsFolderMode is false.
                                      return a; }, "Game Boy Advance"},
      {"sps file past its body", [=] { return With32(SharkArchive(0), sharkBody + 250 + 0x42, 900); }, "runs past the end"},
      {"psv member is a folder", [] { return With32(PsvArchive(), 0xA0 + 60 + 0x14, 0x8427); }, "is a folder"},
      {"psv ps1 save", [] { return With32(PsvArchive(), 0x3C, 1); }, "PS1 save"},
      {"psv too many files", [] { return With32(PsvArchive(), 0x64, 1000); }, "more files than"},
      {"psv offset past the end", [] { return With32(PsvArchive(), 0xA0 + 60 + 0x38, 0xFFFFFFF0); }, "runs past the end"},
      {"psv hostile name", [] { Bytes a = PsvArchive(); Put(&a, 0xA0 + 60 + 0x18, std::string("../x\0", 5)); return a; },
       "not a plain file name"},
      {"sps name longer than a card's", [=] { Bytes a = SharkArchive(0); Put(&a, sharkBody + 250 + 2, std::string(33, 'N'));
                                              // 33 letters are one more than the 32 a card name
                                              // can have.
                                              return a; }, "longer than a card name"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes archive = c.build();
    SaveImage image;
    std::string why;
    // The limit is the full kLargestSaveBytes, so these small archives are not refused for size
    // unless a field claims a huge one.
    EXPECT_FALSE(DecodeSaveArchive(archive.data(), archive.size(), kLargestSaveBytes, &image, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(SaveFormats, AnArchiveLargerThanTheCardsRoomIsRefused) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.label);
    const Bytes archive = c.build();
    SaveImage image;
    std::string why;
    // The files hold 321 bytes, so a limit of 320 must refuse them in every format.
    EXPECT_FALSE(DecodeSaveArchive(archive.data(), archive.size(), 320, &image, &why));  // one byte short
    EXPECT_NE(why.find("than the card can take"), std::string::npos) << why;
    // DecodeCbsSave compares the whole unpacked length with the limit, record headers included, so
    // ".cbs" needs 321 + 2 * 64 = 449. The ".max" archive declares 408 unpacked bytes and needs
    // that much.
    EXPECT_TRUE(DecodeSaveArchive(archive.data(), archive.size(), c.format == SaveFormat::kMax ? 408 : 449, &image, &why))
        << why;
  }
}

TEST(SaveFormats, MaxExportHoldsTheRecordsAndReadsBack) {
  SaveImage image;
  image.folderName = kFolder;
  for (const auto& [name, bytes] : {std::pair{"icon.sys", kIconSys}, std::pair{"DATA", kData}}) {
    SaveMember file;
    file.name = name;
    file.bytes.assign(bytes.begin(), bytes.end());
    // Added directly and not through AddSaveMember, so memberBytes is not counted up. Modes and
    // times stay unset too, as ".max" does not keep them.
    image.files.push_back(file);
  }
  const Bytes max = EncodeMaxSave(image, "Test");
  // The header as other readers want it; the stream is ours, the layout the format's.
  EXPECT_EQ(Text(Bytes(max.begin(), max.begin() + 12)), "Ps2PowerSave");
  // The length 5 makes the string include its NUL, so the title's terminator is compared as well.
  EXPECT_EQ(Text(Bytes(max.begin() + 0x30, max.begin() + 0x35)), std::string("Test\0", 5));
  // Reads a little-endian word. The top byte is widened to uint32_t first, because shifting a byte
  // of 0x80 or more left by 24 would not fit an int.
  const auto word = [&](size_t at) { return max[at] | max[at + 1] << 8 | max[at + 2] << 16 | uint32_t(max[at + 3]) << 24; };
  // The packed size counts from 0x58, so it includes the unpacked-size word stored there.
  EXPECT_EQ(word(0x50), max.size() - 0x58);
  EXPECT_EQ(word(0x54), 2u);
  EXPECT_EQ(word(0x58), 408u);
  // Equality of all bytes also covers the packed stream, so a change in LzariEncode's output shows
  // up here even if it still reads back.
  EXPECT_EQ(max, MaxArchive());  // the same writer made the literal above, which a separate reader checked
  SaveImage back;
  std::string why;
  ASSERT_TRUE(DecodeSaveArchive(max.data(), max.size(), kLargestSaveBytes, &back, &why)) << why;
  EXPECT_EQ(Text(back.files[1].bytes), kData);
}

}  // namespace
