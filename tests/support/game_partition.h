// Game partitions as a PC installer leaves them, written straight into a disk image: a
// partition made by the driver becomes a game partition by its header's type (0x1337,
// on the main partition and its sub-partitions) and the game header at partition start
// + 0x808. Every layout value here is written out from the header layouts, not taken
// from the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace game_disk {

constexpr uint32_t kSector = 512;

inline std::vector<uint8_t> ReadSectors(const std::string& image, uint32_t sector, uint32_t count) {
  std::vector<uint8_t> bytes(count * kSector);
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(sector) * kSector);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline void WriteSectors(const std::string& image, uint32_t sector, const std::vector<uint8_t>& bytes) {
  std::fstream out(image, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(sector) * kSector);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Writes an APA header back with its checksum: the wrapping sum of the 255 words at
// offsets 4 to 0x3FC.
inline void WriteHeader(const std::string& image, uint32_t sector, std::vector<uint8_t> header) {
  uint32_t sum = 0;
  for (size_t at = 4; at < 1024; at += 4) sum += Get32(header, at);
  Put32(header, 0, sum);
  WriteSectors(image, sector, header);
}

// The sectors of every header (main and sub-partitions) whose id is name, in chain order.
inline std::vector<uint32_t> HeadersNamed(const std::string& image, const std::string& name) {
  std::vector<uint32_t> found;
  uint32_t sector = 0;
  for (int guard = 0; guard < 10000; ++guard) {
    const std::vector<uint8_t> h = ReadSectors(image, sector, 2);
    if (std::string(reinterpret_cast<const char*>(&h[0x10]), strnlen(reinterpret_cast<const char*>(&h[0x10]), 32)) == name)
      found.push_back(sector);
    const uint32_t next = Get32(h, 0x08);
    if (next == 0 || next <= sector) break;
    sector = next;
  }
  return found;
}

struct GameHeader {
  std::string title;    // bytes at 0x008; 128 bytes without a NUL make a title that never ends
  std::string startup;  // bytes at 0x0AC
  uint8_t media = 0x14;  // 0x14 DVD
  uint8_t flag = 0;
};

// Turns the driver-made partition `name` into a game partition with this game header.
// Bytes of the header the fields do not cover get a pattern, so that a rename can be
// seen to keep them. Returns the partition's first sector (0 when not found).
inline uint32_t MakeGamePartition(const std::string& image, const std::string& name, const GameHeader& game) {
  const std::vector<uint32_t> headers = HeadersNamed(image, name);
  if (headers.empty()) return 0;
  uint32_t start = 0;
  for (uint32_t sector : headers) {
    std::vector<uint8_t> h = ReadSectors(image, sector, 2);
    Put16(h, 0x48, 0x1337);
    if ((h[0x4A] | h[0x4B]) == 0) start = Get32(h, 0x40);
    WriteHeader(image, sector, h);
  }
  std::vector<uint8_t> g(1024);
  for (size_t i = 0; i < g.size(); ++i) g[i] = static_cast<uint8_t>(0x40 + i % 31);
  Put32(g, 0x000, 0xDEADFEED);  // the game header's magic
  g[0x0F0] = 1;                 // one run in its table
  std::memset(&g[0x008], 0, 128);
  std::memcpy(&g[0x008], game.title.data(), game.title.size() < 128 ? game.title.size() : 128);
  std::memset(&g[0x0AC], 0, 64);
  std::memcpy(&g[0x0AC], game.startup.data(), game.startup.size());
  g[0x0A8] = game.flag;
  g[0x0EC] = game.media;
  WriteSectors(image, start + 0x808, g);
  return start;
}

// The sector of the main partition's header named name (its sub-partitions carry the
// same name and may lie before it on the disk); 0 when there is none.
inline uint32_t MainHeaderNamed(const std::string& image, const std::string& name) {
  for (uint32_t sector : HeadersNamed(image, name)) {
    const std::vector<uint8_t> h = ReadSectors(image, sector, 2);
    if ((h[0x4A] | h[0x4B]) == 0) return sector;
  }
  return 0;
}

// Sets a 32-bit field of the main partition's header (sub-partition count 0x4C, next
// link 0x08, ...) and fixes its checksum.
inline void SetHeaderWord(const std::string& image, const std::string& name, size_t offset, uint32_t value) {
  const uint32_t sector = MainHeaderNamed(image, name);
  if (sector == 0) return;
  std::vector<uint8_t> h = ReadSectors(image, sector, 2);
  Put32(h, offset, value);
  WriteHeader(image, sector, h);
}

// The game header of the partition that starts at start.
inline std::vector<uint8_t> GameHeaderAt(const std::string& image, uint32_t start) {
  return ReadSectors(image, start + 0x808, 2);
}

}  // namespace game_disk
