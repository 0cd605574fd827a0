// Packing LZARI: greedy longest matches (the nearest of equally long ones) found through
// hash chains of three-byte prefixes, coded with the interval renormalised several bits
// at a time.
#include <bit>
#include <cstring>
#include <memory>

#include "main/browser/saves/save_lzari.h"
#include "main/browser/saves/save_lzari_model.h"

namespace {

using namespace lzari;

// Bits most significant first, the last byte padded with zeros. The whole bytes go out
// after every call, as one eight-byte store whose tail the next call writes over.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

  // The low `count` bits of `bits` (at most 32), the highest first.
  void Put(uint32_t bits, int count) {
    held_ = held_ << count | bits;
    used_ += count;
    if (end_ + 8 > out_->size()) out_->resize(out_->size() < 32768 ? 65536 : 2 * out_->size());
    const uint64_t word = (held_ << 1) << (63 - used_);  // the bits held, from the top (used_ is 0 to 39)
    uint8_t* to = out_->data() + end_;
    const uint64_t stored = std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
    std::memcpy(to, &stored, 8);
    end_ += static_cast<size_t>(used_ / 8);
    used_ %= 8;
  }
  void Repeat(uint32_t bit, uint32_t count) {
    for (; count > 0;) {
      const int run = count < 32 ? static_cast<int>(count) : 32;
      Put(bit ? 0xFFFFFFFFu >> (32 - run) : 0, run);
      count -= static_cast<uint32_t>(run);
    }
  }
  // The last part byte, padded; the output cut to its length.
  void Flush() {
    out_->resize(end_ + (used_ > 0 ? 1 : 0));
    used_ = 0;
  }

 private:
  std::vector<uint8_t>* out_;
  size_t end_ = 0;  // whole bytes written; the vector runs on beyond
  uint64_t held_ = 0;
  int used_ = 0;  // bits of held_ not yet in a whole byte, below 8 between calls
};

struct Encoder {
  BitWriter bits;
  uint32_t low = 0;
  uint32_t high = kQ4;
  uint32_t pending = 0;  // straddling steps whose bit the next settled bit decides

  // A settled bit, then the pending bits as its opposite.
  void Emit(uint32_t bit) {
    bits.Put(bit, 1);
    bits.Repeat(bit ^ 1u, pending);
    pending = 0;
  }

  void Code(uint32_t cumulativeLow, uint32_t cumulativeHigh, Divider total) {
    const Interval narrowed = Narrow(low, high, cumulativeLow, cumulativeHigh, total);
    low = narrowed.low;
    high = narrowed.high;
    const Renormalised next = Renormalise(low, high);
    if (next.common > 0) {
      // The bits low and high - 1 share: the first settles the pending ones, as its opposite.
      const uint32_t settled = low >> (kCodeBits - next.common);
      const uint32_t first = settled >> (next.common - 1);
      const uint32_t rest = settled & ((1u << (next.common - 1)) - 1);
      if (pending < 16) {
        const uint32_t opposites = first ? 0 : (1u << pending) - 1;
        bits.Put((((first << pending) | opposites) << (next.common - 1)) | rest,
                 next.common + static_cast<int>(pending));
        pending = 0;
      } else {
        Emit(first);
        bits.Put(rest, next.common - 1);
      }
    }
    pending += static_cast<uint32_t>(next.straddling);
    low = next.low;
    high = next.high;
  }

  void Finish() {
    ++pending;
    Emit(low < kQ1 ? 0 : 1);
    bits.Flush();
  }
};

// Longest earlier match for each position of the window-prefixed text, among the last
// 48 positions of the same hash of three bytes, newest first. Each hash keeps its
// recent positions side by side, so that a search reads one short run of memory
// instead of following links from position to position.
class MatchFinder {
 public:
  explicit MatchFinder(const std::vector<uint8_t>& text)
      : text_(text), slots_(new uint32_t[kHashSize * kSlots]), inserted_(kHashSize, 0), newest_(kHashSize, 0) {}

  void Insert(size_t at) {
    if (at + 3 > text_.size()) return;
    const uint32_t hash = Hash(at);
    slots_[hash * kSlots + (inserted_[hash] & (kSlots - 1))] = static_cast<uint32_t>(at);
    ++inserted_[hash];
    newest_[hash] = static_cast<uint32_t>(at);
  }

  // Length (0 when below 3) and distance back of the longest match at `at`, the nearest
  // of equally long ones.
  int Longest(size_t at, size_t limit, size_t* distance) const {
    if (at + 3 > text_.size()) return 0;
    const uint8_t* here = text_.data() + at;
    const uint32_t hash = Hash(at);
    const uint32_t* slots = &slots_[hash * kSlots];
    const uint32_t count = inserted_[hash];
    if (count == 0 || at - newest_[hash] > kWindow - 1) return 0;  // nothing near: the slots stay unread
    const uint32_t tries = count < kChainDepth ? count : kChainDepth;
    size_t best = 0;
    for (uint32_t k = 1; k <= tries; ++k) {
      const uint32_t candidate = slots[(count - k) & (kSlots - 1)];
      const size_t back = at - candidate;
      if (back > kWindow - 1) break;
      const uint8_t* there = text_.data() + candidate;
      if (there[best] != here[best]) continue;  // cannot be longer than the best so far
      const size_t length = Common(there, here, limit);
      if (length > best) {
        best = length;
        *distance = back;
        if (length == limit) break;
      }
    }
    return best > kThreshold ? static_cast<int>(best) : 0;
  }

 private:
  static constexpr uint32_t kHashSize = 1u << 15;
  static constexpr uint32_t kChainDepth = 48;
  static constexpr uint32_t kSlots = 64;  // per hash: the depth, rounded up to a power of two

  uint32_t Hash(size_t at) const { return ((text_[at] << 10) ^ (text_[at + 1] << 5) ^ text_[at + 2]) & (kHashSize - 1); }

  // How many of the first `limit` bytes of a and b agree, eight at a time.
  static size_t Common(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t length = 0;
    for (; std::endian::native == std::endian::little && length + 8 <= limit; length += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + length, 8);
      std::memcpy(&y, b + length, 8);
      if (x != y) return length + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
  }

  const std::vector<uint8_t>& text_;
  std::unique_ptr<uint32_t[]> slots_;  // a slot is read only after it is written
  std::vector<uint32_t> inserted_;     // positions given to each hash so far
  std::vector<uint32_t> newest_;       // the last of them
};

}  // namespace

std::vector<uint8_t> LzariEncode(const uint8_t* bytes, size_t size) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> text(kStart + size, ' ');  // the window's fill, then the bytes
  if (size > 0) std::memcpy(text.data() + kStart, bytes, size);
  SymbolModel model;
  const PositionModel& positions = Positions();
  Encoder encoder{BitWriter(&out)};
  MatchFinder finder(text);
  for (size_t at = 0; at + 2 < kStart; ++at) finder.Insert(at);
  size_t at = kStart;
  while (at < text.size()) {
    const size_t left = text.size() - at;
    size_t distance = 0;
    const int length = finder.Longest(at, left < kLongest ? left : kLongest, &distance);
    const int symbol = length > 0 ? kFirstLength - kThreshold - 1 + length : text[at];
    const int rank = model.rankOf[static_cast<size_t>(symbol)];
    encoder.Code(model.Cumulative(rank), model.Cumulative(rank - 1), Divider(model.Total()));
    model.Update(rank);
    if (length > 0) {
      const size_t position = distance - 1;
      encoder.Code(positions.cumulative[position + 1], positions.cumulative[position], positions.total);
    }
    const size_t step = length > 0 ? static_cast<size_t>(length) : 1;
    for (size_t k = 0; k < step; ++k) finder.Insert(at + k);
    at += step;
  }
  encoder.Finish();
  return out;
}
