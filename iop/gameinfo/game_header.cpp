/*
 * Converts game header fields to their 1024-byte form and back, with both directions sharing the
 * offsets below and storing numbers low byte first. Writing cuts texts and runs that are too long,
 * while parsing refuses a bad magic or run count before it touches the caller's fields.
 */
#include "iop/gameinfo/game_header.h"

#include <cstring>

namespace {

constexpr size_t kMagic = 0x000;
constexpr size_t kVersion = 0x004;  // bytes 00 00 01 00
constexpr size_t kTitle = 0x008;
// The field spans 160 bytes although at most 64 are written, so parsing accepts longer titles than
// GameHeaderBytes produces.
constexpr size_t kTitleField = 0x0A8 - 0x008;
constexpr size_t kDmaType = 0x0AA;
constexpr size_t kDmaMode = 0x0AB;
constexpr size_t kStartup = 0x0AC;
constexpr size_t kLayerBreak = 0x0E8;
constexpr size_t kMedia = 0x0EC;
constexpr size_t kRunCount = 0x0F0;
constexpr size_t kRuns = 0x0F5;
constexpr size_t kRunSize = 12;
constexpr uint8_t kUdma = 0x40;
constexpr uint8_t kUdmaMode4 = 4;

// Reading byte by byte works at the run table's odd offsets. The top byte is cast before its shift
// so that a value of 0x80 or more does not land in a signed int's sign bit.
uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A NUL-terminated text of at most `space` bytes.
std::string TextAt(const uint8_t* p, size_t space) {
  size_t length = 0;
  while (length < space && p[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(p), length);
}

}  // namespace

std::vector<uint8_t> GameHeaderBytes(const GameHeaderFields& fields) {
  // The zero fill also terminates both texts, since each is cut shorter than its field.
  std::vector<uint8_t> bytes(kGameHeaderBytes, 0);
  Put32(&bytes[kMagic], kGameHeaderMagic);
  bytes[kVersion + 2] = 1;
  std::memcpy(&bytes[kTitle], fields.title.data(),
              fields.title.size() < kGameTitleStored ? fields.title.size() : kGameTitleStored);
  bytes[kDmaType] = kUdma;
  bytes[kDmaMode] = kUdmaMode4;
  std::memcpy(&bytes[kStartup], fields.startup.data(),
              fields.startup.size() < kGameStartupStored ? fields.startup.size() : kGameStartupStored);
  Put32(&bytes[kLayerBreak], fields.layerBreak);
  Put32(&bytes[kMedia], fields.media);
  // The stored count is the cut one, so it agrees with the runs actually written.
  const size_t count = fields.runs.size() < kGameMaxRuns ? fields.runs.size() : kGameMaxRuns;
  bytes[kRunCount] = static_cast<uint8_t>(count);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* run = &bytes[kRuns + i * kRunSize];
    Put32(run, fields.runs[i].offset);
    Put32(run + 4, fields.runs[i].start);
    Put32(run + 8, fields.runs[i].length);
  }
  return bytes;
}

bool HasGameHeaderMagic(const uint8_t* bytes) { return Get32(bytes + kMagic) == kGameHeaderMagic; }

// The length of `bytes` is not passed in, so the caller must supply enough: with 64 runs the table
// ends at 245 + 64 * 12 = 1013.
bool ParseGameHeader(const uint8_t* bytes, GameHeaderFields* fields) {
  if (!HasGameHeaderMagic(bytes)) return false;
  const int count = bytes[kRunCount];
  if (count < 1 || count > kGameMaxRuns) return false;
  fields->title = TextAt(bytes + kTitle, kTitleField);
  fields->startup = TextAt(bytes + kStartup, kLayerBreak - kStartup);
  fields->layerBreak = Get32(bytes + kLayerBreak);
  fields->media = Get32(bytes + kMedia);
  fields->runs.clear();
  for (int i = 0; i < count; ++i) {
    const uint8_t* run = bytes + kRuns + i * kRunSize;
    fields->runs.push_back({Get32(run), Get32(run + 4), Get32(run + 8)});
  }
  return true;
}
