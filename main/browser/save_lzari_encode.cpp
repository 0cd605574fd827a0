// Packing LZARI: greedy longest matches (the nearest of equally long ones) found through
// hash chains of three-byte prefixes, coded with the interval renormalised several bits
// at a time.
#include <bit>
#include <cstring>

#include "main/browser/save_lzari.h"
#include "main/browser/save_lzari_model.h"

namespace {

using namespace lzari;

// Bits most significant first, the last byte padded with zeros. They gather in a word
// and go out four bytes at a time.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

  // The low `count` bits of `bits` (at most 32), the highest first.
  void Put(uint32_t bits, int count) {
    held_ = held_ << count | bits;
    used_ += count;
    if (used_ >= 32) {
      used_ -= 32;
      const auto word = static_cast<uint32_t>(held_ >> used_);
      if (end_ + 4 > out_->size()) out_->resize(out_->size() < 32768 ? 65536 : 2 * out_->size());
      uint8_t* to = out_->data() + end_;
      to[0] = static_cast<uint8_t>(word >> 24);
      to[1] = static_cast<uint8_t>(word >> 16);
      to[2] = static_cast<uint8_t>(word >> 8);
      to[3] = static_cast<uint8_t>(word);
      end_ += 4;
    }
  }
  void Repeat(uint32_t bit, uint32_t count) {
    for (; count > 0;) {
      const int run = count < 32 ? static_cast<int>(count) : 32;
      Put(bit ? 0xFFFFFFFFu >> (32 - run) : 0, run);
      count -= static_cast<uint32_t>(run);
    }
  }
  // The bits still held, padded to whole bytes; the output cut to its length.
  void Flush() {
    out_->resize(end_);
    for (; used_ >= 8; used_ -= 8) out_->push_back(static_cast<uint8_t>(held_ >> (used_ - 8)));
    if (used_ > 0) out_->push_back(static_cast<uint8_t>(held_ << (8 - used_)));
    used_ = 0;
    end_ = out_->size();
  }

 private:
  std::vector<uint8_t>* out_;
  size_t end_ = 0;  // bytes written; the vector runs on beyond, unused
  uint64_t held_ = 0;
  int used_ = 0;  // below 32 between calls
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
      const uint32_t settled = low >> (kCodeBits - next.common);  // the bits low and high - 1 share
      Emit(settled >> (next.common - 1));
      bits.Put(settled & ((1u << (next.common - 1)) - 1), next.common - 1);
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

// Longest earlier match for each position of the window-prefixed text, through hash
// chains of three-byte prefixes. Only the last window's worth of chain links is kept:
// older ones are too far back to be used.
class MatchFinder {
 public:
  explicit MatchFinder(const std::vector<uint8_t>& text) : text_(text), head_(kHashSize, -1), previous_(kWindow, -1) {}

  void Insert(size_t at) {
    if (at + 3 > text_.size()) return;
    const uint32_t hash = Hash(at);
    previous_[at & (kWindow - 1)] = head_[hash];
    head_[hash] = static_cast<int32_t>(at);
  }

  // Length (0 when below 3) and distance back of the longest match at `at`.
  int Longest(size_t at, size_t limit, size_t* distance) const {
    if (at + 3 > text_.size()) return 0;
    const uint8_t* here = text_.data() + at;
    size_t best = 0;
    int tries = kChainDepth;
    for (int32_t candidate = head_[Hash(at)]; candidate >= 0 && tries-- > 0;
         candidate = previous_[static_cast<size_t>(candidate) & (kWindow - 1)]) {
      const size_t back = at - static_cast<size_t>(candidate);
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
  static constexpr int kChainDepth = 48;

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
  std::vector<int32_t> head_;
  std::vector<int32_t> previous_;  // by position modulo the window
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
