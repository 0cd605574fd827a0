#include "main/browser/save_lzari.h"

#include <array>
#include <cstring>

namespace {

constexpr int kWindow = 4096;
constexpr int kLongest = 60;
constexpr int kThreshold = 2;
constexpr int kSymbols = 256 - kThreshold + kLongest;  // 314: literals, then lengths 3 to 60
constexpr uint32_t kQ1 = 1u << 15;
constexpr uint32_t kQ2 = 2 * kQ1;
constexpr uint32_t kQ3 = 3 * kQ1;
constexpr uint32_t kQ4 = 4 * kQ1;
constexpr uint32_t kMaxCumulative = kQ1 - 1;
constexpr int kStart = kWindow - kLongest;  // where the first byte goes; below it, spaces
constexpr int kSpareBytes = 4;              // bytes a stream may end early by

// The adaptive model of symbols and the fixed one of positions. Symbols are ranked by
// frequency (rank 1 the most frequent; frequencies never rise with the rank); cum(r), the
// count of ranks above r, comes from a Fenwick tree over the ranks' frequencies, so that
// a symbol costs a few steps however far down its rank is.
struct LzariModel {
  std::array<uint16_t, kSymbols> rankOf{};  // by symbol
  std::array<uint16_t, kSymbols + 1> charAt{};
  std::array<uint32_t, kSymbols + 1> frequency{};
  std::array<uint32_t, kSymbols + 1> tree{};  // Fenwick sums of frequency by rank
  uint32_t total = 0;                         // cum(0)
  std::array<uint32_t, kWindow + 1> positionCumulative{};

  LzariModel() {
    for (int rank = kSymbols; rank >= 1; --rank) {
      const int ch = rank - 1;
      rankOf[static_cast<size_t>(ch)] = static_cast<uint16_t>(rank);
      charAt[rank] = static_cast<uint16_t>(ch);
      frequency[rank] = 1;
    }
    frequency[0] = 0;
    Rebuild();
    positionCumulative[kWindow] = 0;
    for (int i = kWindow; i >= 1; --i) positionCumulative[i - 1] = positionCumulative[i] + 10000 / (i + 200);
  }

  void Rebuild() {
    tree.fill(0);
    total = 0;
    for (int rank = 1; rank <= kSymbols; ++rank) {
      Add(rank, frequency[rank]);
      total += frequency[rank];
    }
  }
  void Add(int rank, uint32_t amount) {
    for (; rank <= kSymbols; rank += rank & -rank) tree[rank] += amount;
  }
  uint32_t Prefix(int rank) const {  // frequencies of ranks 1..rank
    uint32_t sum = 0;
    for (; rank > 0; rank -= rank & -rank) sum += tree[rank];
    return sum;
  }
  // The count of the ranks below this one in the order: frequencies of ranks above it.
  uint32_t Cumulative(int rank) const { return total - Prefix(rank); }

  // The first rank whose cumulative count is at most x.
  int Find(uint32_t x) const {
    if (x >= total) return 1;
    uint32_t left = total - x;  // the first rank whose prefix reaches this
    int at = 0;
    for (int step = 256; step > 0; step /= 2) {
      if (at + step <= kSymbols && tree[at + step] < left) {
        at += step;
        left -= tree[at];
      }
    }
    return at + 1;
  }

  void Update(int rank) {
    if (total >= kMaxCumulative) {
      for (int i = 1; i <= kSymbols; ++i) frequency[i] = (frequency[i] + 1) / 2;
      Rebuild();
    }
    // The lowest rank of the same frequency: frequencies never rise with the rank.
    int lowest = rank;
    for (int from = 1; from < lowest;) {
      const int middle = (from + lowest) / 2;
      if (frequency[middle] == frequency[rank]) lowest = middle;
      else from = middle + 1;
    }
    if (lowest < rank) {
      const uint16_t a = charAt[lowest];
      const uint16_t b = charAt[rank];
      charAt[lowest] = b;
      charAt[rank] = a;
      rankOf[a] = static_cast<uint16_t>(rank);
      rankOf[b] = static_cast<uint16_t>(lowest);
    }
    ++frequency[lowest];
    Add(lowest, 1);
    ++total;
  }
};

class BitReader {
 public:
  BitReader(const uint8_t* in, size_t size) : in_(in), size_(size) {}
  uint32_t Next() {
    if (byte_ >= size_) {
      ++pastEnd_;
      return 0;
    }
    const uint32_t bit = (in_[byte_] >> (7 - bit_)) & 1u;
    if (++bit_ == 8) {
      bit_ = 0;
      ++byte_;
    }
    return bit;
  }
  bool RanOut() const { return pastEnd_ > 8 * kSpareBytes; }

 private:
  const uint8_t* in_;
  size_t size_;
  size_t byte_ = 0;
  int bit_ = 0;
  size_t pastEnd_ = 0;
};

struct Decoder {
  BitReader bits;
  uint32_t low = 0;
  uint32_t high = kQ4;
  uint32_t value = 0;

  void Normalize() {
    for (;;) {
      if (low >= kQ2) {
        value -= kQ2;
        low -= kQ2;
        high -= kQ2;
      } else if (low >= kQ1 && high <= kQ3) {
        value -= kQ1;
        low -= kQ1;
        high -= kQ1;
      } else if (high > kQ2) {
        return;
      }
      low *= 2;
      high *= 2;
      value = 2 * value + bits.Next();
    }
  }

  // The first index in 1..last whose cumulative count is at most x.
  static int Search(const uint32_t* cumulative, int last, uint32_t x) {
    int i = 1;
    int j = last;
    while (i < j) {
      const int k = (i + j) / 2;
      if (cumulative[k] > x) i = k + 1;
      else j = k;
    }
    return i;
  }

  int Symbol(LzariModel& model) {
    // 32-bit arithmetic throughout: the range is at most 2^17 and a total below 2^15 (a
    // damaged stream gives wrong symbols, never a fault).
    const uint32_t range = high - low;
    const uint32_t total = model.total;
    const uint32_t x = ((value - low + 1) * total - 1) / range;
    const int rank = model.Find(x);
    high = low + range * model.Cumulative(rank - 1) / total;
    low = low + range * model.Cumulative(rank) / total;
    Normalize();
    const int symbol = model.charAt[rank];
    model.Update(rank);
    return symbol;
  }

  int Position(const LzariModel& model) {
    const uint32_t range = high - low;
    const uint32_t total = model.positionCumulative[0];
    const uint32_t x = ((value - low + 1) * total - 1) / range;
    const int position = Search(model.positionCumulative.data(), kWindow, x) - 1;
    high = low + range * model.positionCumulative[position] / total;
    low = low + range * model.positionCumulative[position + 1] / total;
    Normalize();
    return position;
  }
};

}  // namespace

bool LzariDecode(const uint8_t* in, size_t size, size_t length, std::vector<uint8_t>* out, std::string* why) {
  out->clear();
  out->reserve(length);
  LzariModel model;
  Decoder decoder{BitReader(in, size)};
  for (int i = 0; i < 17; ++i) decoder.value = 2 * decoder.value + decoder.bits.Next();
  uint8_t ring[kWindow];
  std::memset(ring, ' ', kStart);
  std::memset(ring + kStart, 0, kWindow - kStart);
  unsigned r = kStart;
  while (out->size() < length) {
    const int symbol = decoder.Symbol(model);
    if (symbol < 256) {
      out->push_back(static_cast<uint8_t>(symbol));
      ring[r] = static_cast<uint8_t>(symbol);
      r = (r + 1) & (kWindow - 1);
    } else {
      const unsigned from = (r - static_cast<unsigned>(decoder.Position(model)) - 1) & (kWindow - 1);
      const size_t count = static_cast<size_t>(symbol - 253);
      if (count > length - out->size()) {
        *why = "refused: the compressed data unpacks past the size the archive declares";
        return false;
      }
      for (size_t k = 0; k < count; ++k) {
        const uint8_t c = ring[(from + k) & (kWindow - 1)];
        out->push_back(c);
        ring[r] = c;
        r = (r + 1) & (kWindow - 1);
      }
    }
    if (decoder.bits.RanOut()) {
      *why = "refused: the compressed data ends before the size the archive declares";
      return false;
    }
  }
  return true;
}

namespace {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Put(uint32_t bit) {
    current_ = static_cast<uint8_t>(current_ | (bit << (7 - used_)));
    if (++used_ == 8) {
      out_->push_back(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  void Flush() {
    if (used_ > 0) out_->push_back(current_);
    used_ = 0;
    current_ = 0;
  }

 private:
  std::vector<uint8_t>* out_;
  uint8_t current_ = 0;
  int used_ = 0;
};

struct Encoder {
  BitWriter bits;
  uint32_t low = 0;
  uint32_t high = kQ4;
  uint32_t pending = 0;

  void Emit(uint32_t bit) {
    bits.Put(bit);
    for (; pending > 0; --pending) bits.Put(bit ^ 1u);
  }

  void Code(uint32_t cumulativeLow, uint32_t cumulativeHigh, uint32_t total) {
    const uint32_t range = high - low;  // at most 2^17, and the counts below 2^15
    high = low + range * cumulativeHigh / total;
    low = low + range * cumulativeLow / total;
    for (;;) {
      if (high <= kQ2) {
        Emit(0);
      } else if (low >= kQ2) {
        Emit(1);
        low -= kQ2;
        high -= kQ2;
      } else if (low >= kQ1 && high <= kQ3) {
        ++pending;
        low -= kQ1;
        high -= kQ1;
      } else {
        return;
      }
      low *= 2;
      high *= 2;
    }
  }

  void Finish() {
    ++pending;
    Emit(low < kQ1 ? 0 : 1);
    bits.Flush();
  }
};

// Longest earlier match for each position of the window-prefixed text, through hash
// chains of three-byte prefixes.
class MatchFinder {
 public:
  explicit MatchFinder(const std::vector<uint8_t>& text) : text_(text), head_(kHashSize, -1), previous_(text.size(), -1) {}

  void Insert(size_t at) {
    if (at + 3 > text_.size()) return;
    const uint32_t hash = Hash(at);
    previous_[at] = head_[hash];
    head_[hash] = static_cast<int32_t>(at);
  }

  // Length (0 when below 3) and distance back of the longest match at `at`.
  int Longest(size_t at, size_t limit, size_t* distance) const {
    if (at + 3 > text_.size()) return 0;
    int best = 0;
    int tries = kChainDepth;
    for (int32_t candidate = head_[Hash(at)]; candidate >= 0 && tries-- > 0; candidate = previous_[candidate]) {
      const size_t back = at - static_cast<size_t>(candidate);
      if (back > kWindow - 1) break;
      size_t length = 0;
      while (length < limit && text_[static_cast<size_t>(candidate) + length] == text_[at + length]) ++length;
      if (static_cast<int>(length) > best) {
        best = static_cast<int>(length);
        *distance = back;
        if (length == limit) break;
      }
    }
    return best > kThreshold ? best : 0;
  }

 private:
  static constexpr uint32_t kHashSize = 1u << 15;
  static constexpr int kChainDepth = 48;
  uint32_t Hash(size_t at) const {
    return ((text_[at] << 10) ^ (text_[at + 1] << 5) ^ text_[at + 2]) & (kHashSize - 1);
  }
  const std::vector<uint8_t>& text_;
  std::vector<int32_t> head_;
  std::vector<int32_t> previous_;
};

}  // namespace

std::vector<uint8_t> LzariEncode(const uint8_t* bytes, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size / 2 + 16);
  std::vector<uint8_t> text(kStart + size, ' ');  // the window's fill, then the bytes
  if (size > 0) std::memcpy(text.data() + kStart, bytes, size);
  LzariModel model;
  Encoder encoder{BitWriter(&out)};
  MatchFinder finder(text);
  for (size_t at = 0; at + 2 < kStart; ++at) finder.Insert(at);
  size_t at = kStart;
  while (at < text.size()) {
    const size_t left = text.size() - at;
    size_t distance = 0;
    const int length = finder.Longest(at, left < kLongest ? left : kLongest, &distance);
    const int symbol = length > 0 ? 253 + length : text[at];
    const int rank = model.rankOf[static_cast<size_t>(symbol)];
    encoder.Code(model.Cumulative(rank), model.Cumulative(rank - 1), model.total);
    model.Update(rank);
    if (length > 0) {
      const size_t position = distance - 1;
      encoder.Code(model.positionCumulative[position + 1], model.positionCumulative[position],
                   model.positionCumulative[0]);
    }
    const size_t step = length > 0 ? static_cast<size_t>(length) : 1;
    for (size_t k = 0; k < step; ++k) finder.Insert(at + k);
    at += step;
  }
  encoder.Finish();
  return out;
}
