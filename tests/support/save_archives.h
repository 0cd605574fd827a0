// Small save archives of each format, laid out by hand from the formats' descriptions
// (checksums and packed streams worked out apart, as literals), all holding the same
// save: folder BESLES-12345 with icon.sys (title "Test") and DATA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace save_archives {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
inline void Put(Bytes* out, size_t at, const std::string& text) {
  if (out->size() < at + text.size()) out->resize(at + text.size());
  std::copy(text.begin(), text.end(), out->begin() + static_cast<long>(at));
}
inline void Put32(Bytes* out, size_t at, uint32_t value) {
  Put(out, at, std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)});
}
inline void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }
inline std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Stamps as stored: 0, second, minute, hour, day, month, year (LE).
inline const std::string kCreated("\x00\x09\x08\x07\x06\x05\xE8\x07", 8);   // 2024-05-06 07:08:09
inline const std::string kModified("\x00\x03\x02\x01\x07\x05\xE8\x07", 8);  // 2024-05-07 01:02:03

// The save every archive below holds: icon.sys (300 bytes, title "Test" at 192) and DATA.
inline const std::string kIconSys = "PS2D" + std::string(188, '\0') + "Test" + std::string(104, '\0');
inline const std::string kData = "abcabcabcabc-kestrel-";
inline constexpr char kFolder[] = "BESLES-12345";

// .max: header, then the LZARI stream of the records (icon.sys at 0, fill to 344, DATA,
// fill to 408), made by our writer and decoded by a separate reader written from the
// format's description; the CRC-32 worked out over the file with its CRC field zero.
inline Bytes MaxArchive() {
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
inline Bytes CbsArchive() {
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

inline Bytes SharkEntry(const std::string& name, uint32_t size, uint16_t mode) {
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

inline Bytes SharkBody() {
  Bytes body = SharkEntry(kFolder, 4, 0x8427);
  Append(&body, SharkEntry("icon.sys", 300, 0x8497));
  Append(&body, Bytes(kIconSys.begin(), kIconSys.end()));
  Append(&body, SharkEntry("DATA", 21, 0x8417));
  Append(&body, Bytes(kData.begin(), kData.end()));
  return body;  // 3 * 250 + 321 = 1071 bytes
}

// .sps: magic, type 0, the texts "Test", "by hand", "", the body and its shift-sum.
inline Bytes SharkArchive(uint32_t checksum = 0x2C336546) {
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
inline Bytes PsvArchive() {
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

}  // namespace save_archives
