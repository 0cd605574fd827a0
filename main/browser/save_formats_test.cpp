// The save-archive readers: for each format a small archive laid out by hand from the
// format's description (checksums worked out beside the test, as literals), unpacked
// to the same folder; damaged archives refused each with its reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/browser/save_decoders.h"
#include "main/browser/save_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
void Put(Bytes* out, size_t at, const std::string& text) {
  if (out->size() < at + text.size()) out->resize(at + text.size());
  std::copy(text.begin(), text.end(), out->begin() + static_cast<long>(at));
}
void Put32(Bytes* out, size_t at, uint32_t value) {
  Put(out, at, std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)});
}
void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Stamps as stored: 0, second, minute, hour, day, month, year (LE).
const std::string kCreated("\x00\x09\x08\x07\x06\x05\xE8\x07", 8);   // 2024-05-06 07:08:09
const std::string kModified("\x00\x03\x02\x01\x07\x05\xE8\x07", 8);  // 2024-05-07 01:02:03

// The save every archive below holds: icon.sys (300 bytes, title "Test" at 192) and DATA.
const std::string kIconSys = "PS2D" + std::string(188, '\0') + "Test" + std::string(104, '\0');
const std::string kData = "abcabcabcabc-kestrel-";
constexpr char kFolder[] = "BESLES-12345";

// .max: header, then the LZARI stream of the records (icon.sys at 0, fill to 344, DATA,
// fill to 408), made by our writer and decoded by a separate reader written from the
// format's description; the CRC-32 worked out over the file with its CRC field zero.
Bytes MaxArchive() {
  Bytes out(0x5C, 0);
  Put(&out, 0, "Ps2PowerSave");
  Put32(&out, 0x0C, 0x3F0FE801);
  Put(&out, 0x10, kFolder);
  Put(&out, 0x30, "Test");
  Put32(&out, 0x50, 68);   // 4 + the stream
  Put32(&out, 0x54, 2);    // files
  Put32(&out, 0x58, 408);  // unpacked records with their fill
  Append(&out, FromHex("dc1f133e772cc33c63212c17e16b856f533e2c0579f2d4d7c6909edfd86db25f40fb6739bffe9c92e3eb0a874b67cf54c"
                       "b0ffd575fe7edd1bf0e3464b7a1dac0"));
  return out;
}

// .cbs: header, then the records (times, length, mode 0x8497/0x8417, name, bytes: 449
// bytes) compressed by zlib (level 9) and run through the cipher, worked out apart.
Bytes CbsArchive() {
  Bytes out(0x128, 0);
  Put(&out, 0, std::string("CFU\0", 4));
  Put32(&out, 0x04, 0x1F40);
  Put32(&out, 0x08, 0x128);
  Put32(&out, 0x0C, 449);
  Put32(&out, 0x10, 380);
  Put(&out, 0x14, kFolder);
  Put(&out, 0x34, kCreated);
  Put(&out, 0x3C, kModified);
  Put32(&out, 0x48, 0x8427);
  Put(&out, 0x5C, "Test");
  Append(&out, FromHex("b79c7b81bf91cab3bad8f35ca19c91b0abb470482ce46903ca3f9b0d3876d316e477ec63a326225bc8cfb8b4c521445e"
                       "dcad68047481abebb72129f4a3f7b502c6206e4f05ec684fdce5ed863ec5facbee3b1f87"));
  return out;
}

Bytes SharkEntry(const std::string& name, uint32_t size, uint16_t mode) {
  Bytes e(250, 0);
  e[0] = 250;
  Put(&e, 0x02, name);
  Put32(&e, 0x42, size);
  e[0x4E] = static_cast<uint8_t>(mode >> 8);  // big-endian
  e[0x4F] = static_cast<uint8_t>(mode);
  Put(&e, 0x52, kCreated);
  Put(&e, 0x5A, kModified);
  return e;
}

Bytes SharkBody() {
  Bytes body = SharkEntry(kFolder, 4, 0x8427);
  Append(&body, SharkEntry("icon.sys", 300, 0x8497));
  Append(&body, Bytes(kIconSys.begin(), kIconSys.end()));
  Append(&body, SharkEntry("DATA", 21, 0x8417));
  Append(&body, Bytes(kData.begin(), kData.end()));
  return body;  // 3 * 250 + 321 = 1071 bytes
}

// .sps: magic, type 0, the texts "Test", "by hand", "", the body and its shift-sum.
Bytes SharkArchive(uint32_t checksum = 0x2C336546) {
  Bytes out;
  Put32(&out, 0, 13);
  Put(&out, 4, "SharkPortSave");
  Put32(&out, 0x11, 0);
  for (const std::string& text : {std::string("Test"), std::string("by hand"), std::string()}) {
    Bytes field;
    Put32(&field, 0, static_cast<uint32_t>(text.size()));
    Put(&field, 4, text);
    Append(&out, field);
  }
  const Bytes body = SharkBody();
  Put32(&out, out.size(), static_cast<uint32_t>(body.size()));
  Append(&out, body);
  Put32(&out, out.size(), checksum);
  return out;
}

// .psv: the 0x40-byte header (type 2), the PS2 header, the folder's record, two file
// records (the second name with junk after its NUL, as real files have) and the bytes.
Bytes PsvArchive() {
  Bytes out(0xA0 + 2 * 60, 0);
  Put(&out, 0, std::string("\0VSP", 4));
  Put32(&out, 0x38, 0x2C);
  Put32(&out, 0x3C, 2);
  Put32(&out, 0x64, 2);
  Put(&out, 0x68, kCreated);
  Put(&out, 0x70, kModified);
  Put32(&out, 0x78, 4);
  Put32(&out, 0x7C, 0x8427);
  Put(&out, 0x80, kFolder);
  const uint32_t start = 0xA0 + 2 * 60;  // 0x118
  const struct {
    std::string name;
    uint16_t mode;
    const std::string& bytes;
    uint32_t offset;
  } files[] = {{"icon.sys", 0x8497, kIconSys, start}, {std::string("DATA\0\x0b\x4a\x30", 8), 0x8417, kData, start + 300}};
  for (int i = 0; i < 2; ++i) {
    const size_t at = 0xA0 + 60 * i;
    Put(&out, at, kCreated);
    Put(&out, at + 8, kModified);
    Put32(&out, at + 0x10, static_cast<uint32_t>(files[i].bytes.size()));
    Put32(&out, at + 0x14, files[i].mode);
    Put(&out, at + 0x18, files[i].name);
    Put32(&out, at + 0x38, files[i].offset);
  }
  Put(&out, start, kIconSys + kData);
  return out;
}

std::string Stamp(const DateTime8& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Min, t.Sec);
  return text;
}

struct FormatCase {
  const char* label;
  std::function<Bytes()> build;
  SaveFormat format;
  bool keepsRecords;  // modes and times
  const char* archiveTitle;
};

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
    EXPECT_EQ(image.folderMode, 0x8427);
    EXPECT_EQ(image.archiveTitle, c.archiveTitle);
    ASSERT_EQ(image.files.size(), 2u);
    EXPECT_EQ(image.files[0].name, "icon.sys");
    EXPECT_EQ(Text(image.files[0].bytes), kIconSys);
    EXPECT_EQ(image.files[1].name, "DATA");
    EXPECT_EQ(Text(image.files[1].bytes), kData);
    EXPECT_EQ(image.memberBytes, 321u);
    if (c.keepsRecords) {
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
  const char* reason;
};

Bytes Cut(Bytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}
Bytes With32(Bytes bytes, size_t at, uint32_t value) {
  Put32(&bytes, at, value);
  return bytes;
}
Bytes Flip(Bytes bytes, size_t at) {
  bytes[at] ^= 0x40;
  return bytes;
}

TEST(SaveFormats, DamagedArchivesAreRefusedWithTheirReason) {
  const size_t sharkBody = 0x15 + 8 + 11 + 4 + 4;  // after the texts and the body length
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
                                      return a; }, "Game Boy Advance"},
      {"sps file past its body", [=] { return With32(SharkArchive(0), sharkBody + 250 + 0x42, 900); }, "runs past the end"},
      {"psv ps1 save", [] { return With32(PsvArchive(), 0x3C, 1); }, "PS1 save"},
      {"psv too many files", [] { return With32(PsvArchive(), 0x64, 1000); }, "more files than"},
      {"psv offset past the end", [] { return With32(PsvArchive(), 0xA0 + 60 + 0x38, 0xFFFFFFF0); }, "runs past the end"},
      {"psv hostile name", [] { Bytes a = PsvArchive(); Put(&a, 0xA0 + 60 + 0x18, std::string("../x\0", 5)); return a; },
       "not a plain file name"},
      {"sps name longer than a card's", [=] { Bytes a = SharkArchive(0); Put(&a, sharkBody + 250 + 2, std::string(33, 'N'));
                                              return a; }, "longer than a card name"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes archive = c.build();
    SaveImage image;
    std::string why;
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
    EXPECT_FALSE(DecodeSaveArchive(archive.data(), archive.size(), 320, &image, &why));  // one byte short
    EXPECT_NE(why.find("than the card can take"), std::string::npos) << why;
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
    image.files.push_back(file);
  }
  const Bytes max = EncodeMaxSave(image, "Test");
  // The header as other readers want it; the stream is ours, the layout the format's.
  EXPECT_EQ(Text(Bytes(max.begin(), max.begin() + 12)), "Ps2PowerSave");
  EXPECT_EQ(Text(Bytes(max.begin() + 0x30, max.begin() + 0x35)), std::string("Test\0", 5));
  const auto word = [&](size_t at) { return max[at] | max[at + 1] << 8 | max[at + 2] << 16 | uint32_t(max[at + 3]) << 24; };
  EXPECT_EQ(word(0x50), max.size() - 0x58);
  EXPECT_EQ(word(0x54), 2u);
  EXPECT_EQ(word(0x58), 408u);
  EXPECT_EQ(max, MaxArchive());  // the same writer made the literal above, which a separate reader checked
  SaveImage back;
  std::string why;
  ASSERT_TRUE(DecodeSaveArchive(max.data(), max.size(), kLargestSaveBytes, &back, &why)) << why;
  EXPECT_EQ(Text(back.files[1].bytes), kData);
}

}  // namespace
