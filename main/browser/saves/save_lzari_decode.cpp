// Unpacking LZARI. The interval is renormalised several bits at a time, symbols are found
// by a search of the cumulative counts and positions by a table, and the bytes go
// straight into the output, which is the window as well.
#include <cstring>

#include "main/browser/saves/save_lzari.h"
#include "main/browser/saves/save_lzari_model.h"

namespace {

using namespace lzari;

constexpr size_t kSpareBytes = 4;  // bytes a stream may end early by

// Bits most significant first; past the end of the input, zeros (as writers pad).
class BitReader {
 public:
  BitReader(const uint8_t* in, size_t size) : in_(in), size_(size) {}

  // The next `count` bits (at most 17): from the eight bytes where they start.
  uint32_t Take(int count) {
    const size_t at = consumed_ / 8;
    uint64_t word = 0;
    if (at + 8 <= size_) {
      for (size_t i = 0; i < 8; ++i) word = word << 8 | in_[at + i];
    } else {
      for (size_t i = 0; i < 8; ++i) word = word << 8 | (at + i < size_ ? in_[at + i] : 0);
    }
    word <<= consumed_ % 8;
    consumed_ += static_cast<size_t>(count);
    return static_cast<uint32_t>((word >> 32) >> (32 - count));
  }
  bool RanOut() const { return consumed_ > 8 * (size_ + kSpareBytes); }

 private:
  const uint8_t* in_;
  size_t size_;
  size_t consumed_ = 0;
};

struct Decoder {
  BitReader bits;
  uint32_t low = 0;
  uint32_t high = kQ4;
  uint32_t value = 0;

  void Normalize() {
    const Renormalised next = Renormalise(low, high);
    const int count = next.common + next.straddling;
    low = next.low;
    high = next.high;
    value = (((value << count) | bits.Take(count)) & kCodeMask) ^ next.flip;
  }

  // Whatever the input, value stays within [low, high), so the count is below the total.
  uint32_t Count(uint32_t total) const { return ((value - low + 1) * total - 1) / (high - low); }

  void Take(uint32_t cumulativeLow, uint32_t cumulativeHigh, Divider total) {
    const Interval narrowed = Narrow(low, high, cumulativeLow, cumulativeHigh, total);
    low = narrowed.low;
    high = narrowed.high;
    Normalize();
  }

  int Symbol(SymbolModel& model) {
    const uint32_t total = model.Total();
    const Divider divider(total);
    const int rank = model.Find(Count(total));
    Take(model.Cumulative(rank), model.Cumulative(rank - 1), divider);
    const int symbol = model.charAt[static_cast<size_t>(rank)];
    model.Update(rank);
    return symbol;
  }

  int Position(const PositionModel& positions) {
    const uint32_t total = positions.Total();
    const uint32_t x = Count(total);
    const int position = positions.positionAt[x < total ? x : total - 1];
    Take(positions.cumulative[static_cast<size_t>(position + 1)], positions.cumulative[static_cast<size_t>(position)],
         positions.total);
    return position;
  }
};

// The byte `back` before output offset `at` (back at least 1): an output byte, or the
// window's fill before the first (spaces, then the zeros of its never-written end).
uint8_t Earlier(const uint8_t* out, size_t at, size_t back) {
  if (at >= back) return out[at - back];
  return back - at <= static_cast<size_t>(kStart) ? ' ' : 0;
}

// Repeats `count` bytes from `back` before `to`, where a copy that overlaps its source
// repeats the bytes it has just made. `room` bytes from `to` may be written.
void CopyMatch(uint8_t* to, size_t back, size_t count, size_t room) {
  const uint8_t* from = to - back;
  if (back == 1) {
    std::memset(to, *from, count);
  } else if (back >= 8 && count + 8 <= room) {
    for (size_t k = 0; k < count; k += 8) std::memcpy(to + k, from + k, 8);  // may run on past count
  } else {
    for (size_t k = 0; k < count; ++k) to[k] = from[k];
  }
}

}  // namespace

bool LzariDecode(const uint8_t* in, size_t size, size_t length, std::vector<uint8_t>* out, std::string* why) {
  out->clear();
  out->reserve(length);
  SymbolModel model;
  const PositionModel& positions = Positions();
  Decoder decoder{BitReader(in, size)};
  decoder.value = decoder.bits.Take(kCodeBits);
  // The output grows a piece at a time, so that a stream that claims far more than it
  // holds stops before it costs the whole declared size.
  size_t made = 0;
  const auto refuse = [&](const char* reason) {
    out->resize(made);
    *why = reason;
    return false;
  };
  while (made < length) {
    if (out->size() - made < static_cast<size_t>(kLongest)) {
      const size_t grown = out->size() < 32768 ? 65536 : 2 * out->size();
      out->resize(grown < length ? grown : length);
    }
    uint8_t* bytes = out->data();
    const int symbol = decoder.Symbol(model);
    if (symbol < kFirstLength) {
      bytes[made++] = static_cast<uint8_t>(symbol);
    } else {
      const size_t back = static_cast<size_t>(decoder.Position(positions)) + 1;
      const size_t count = static_cast<size_t>(symbol - kFirstLength + kThreshold + 1);
      if (count > length - made) return refuse("refused: the compressed data unpacks past the size the archive declares");
      if (made < back) {
        for (size_t k = 0; k < count; ++k) bytes[made + k] = Earlier(bytes, made + k, back);
      } else {
        CopyMatch(bytes + made, back, count, out->size() - made);
      }
      made += count;
    }
    if (decoder.bits.RanOut()) return refuse("refused: the compressed data ends before the size the archive declares");
  }
  out->resize(made);
  return true;
}
