/*
 * Unpacks a zlib stream into a buffer of a known size and verifies the result. ZlibInflate checks
 * the header, then loops over the blocks: each block either copies stored bytes or builds two
 * Huffman codes and lets Codes turn symbols into literals and back references. All reads go
 * through one bit buffer in Inflater, which feeds zeros after the input's end, so the callers must
 * ask PastEnd before they trust what they read. On a failure the output keeps the bytes made so
 * far.
 */
#include "main/browser/saves/save_inflate.h"

#include <array>

namespace {

constexpr int kMaxBits = 15;
constexpr int kFastBits = 9;

// A canonical Huffman code: a lookup of the first kFastBits bits (symbol and length, or
// 0 when the code is longer), then the counts per length for the rest.
struct Huffman {
  // count[len] is the number of codes of that length; symbol lists the coded symbols by length,
  // then by value. Together they define the whole code, so no code values are stored.
  std::array<uint16_t, kMaxBits + 1> count{};
  std::array<uint16_t, 320> symbol{};
  std::array<uint16_t, 1 << kFastBits> fast{};  // symbol << 4 | length; 0: not in the table
};

// Each length must be 0 to 15, with 0 for an unused symbol. For lengths {2, 1, 2} the symbol list
// becomes 1, 0, 2 and the codes are 0 for symbol 1, 10 for symbol 0 and 11 for symbol 2.
bool BuildHuffman(Huffman* code, const uint8_t* lengths, int n) {
  code->count.fill(0);
  code->fast.fill(0);
  for (int i = 0; i < n; ++i) ++code->count[lengths[i]];
  if (code->count[0] == n) return true;  // no codes (a distance code may be empty)
  // `left` counts the codes still free at each length. A remainder at the end is accepted, because
  // the fixed distance code uses only 30 of its 32 five-bit codes; Decode answers -1 for the
  // unused ones.
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = left * 2 - code->count[len];
    if (left < 0) return false;  // over-subscribed
  }
  std::array<uint16_t, kMaxBits + 2> offsets{};
  // offsets[len] is where the symbols of that length start in the list; walking i upwards below
  // keeps equal lengths in symbol order, which the code assignment relies on.
  for (int len = 1; len < kMaxBits; ++len) offsets[len + 1] = offsets[len] + code->count[len];
  for (int i = 0; i < n; ++i)
    if (lengths[i] != 0) code->symbol[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
  // The table: codes are read bit by bit, first bit lowest in the lookup index.
  int codeValue = 0;
  int index = 0;
  for (int len = 1; len <= kFastBits; ++len) {
    for (int k = 0; k < code->count[len]; ++k, ++index, ++codeValue) {
      int reversed = 0;
      // Codes are assigned highest bit first but arrive in the buffer lowest bit first, so the
      // index needs them mirrored.
      for (int b = 0; b < len; ++b) reversed |= ((codeValue >> b) & 1) << (len - 1 - b);
      // Every index whose low `len` bits equal the code gets the entry, whatever follows: the
      // two-bit code 10 mirrors to 01 and fills 1, 5, 9 up to 509.
      for (int fill = reversed; fill < (1 << kFastBits); fill += 1 << len)
        code->fast[fill] = static_cast<uint16_t>(code->symbol[index] << 4 | len);
    }
    // The next length continues from the code after the last one, with a zero bit appended. This
    // has to run for lengths without codes as well.
    codeValue <<= 1;
  }
  return true;
}

// The next unread bit is bit 0 of bitBuffer, bitCount bits are valid, and position counts the
// bytes loaded, including the imaginary zeros. out never holds more than `length` bytes.
struct Inflater {
  const uint8_t* in;
  size_t size;
  size_t position = 0;
  uint64_t bitBuffer = 0;
  int bitCount = 0;
  std::vector<uint8_t>* out;
  size_t length;
  const char* failure = nullptr;

  // Missing bytes past the end read as zero; PastEnd tells when any was used.
  void Refill() {
    // Stops at 57 to 64 bits: a byte still fits at 56, and loading at 57 would push bits off the
    // top.
    while (bitCount <= 56) {
      const uint64_t byte = position < size ? in[position] : 0;
      bitBuffer |= byte << bitCount;
      ++position;
      bitCount += 8;
    }
  }

  // With n of 0 the mask is empty, so codes without extra bits read as 0 and consume nothing.
  uint32_t Bits(int n) {
    if (bitCount < n) Refill();
    const auto value = static_cast<uint32_t>(bitBuffer & ((1ull << n) - 1));
    bitBuffer >>= n;
    bitCount -= n;
    return value;
  }

  int Decode(const Huffman& code) {
    // Fifteen bits cover the longest code, so neither the lookup nor the bit-by-bit path runs dry.
    if (bitCount < kMaxBits) Refill();
    const uint16_t entry = code.fast[bitBuffer & ((1u << kFastBits) - 1)];
    // A real entry cannot be 0, since its low four bits hold a length of at least 1.
    if (entry != 0) {
      const int len = entry & 15;
      bitBuffer >>= len;
      bitCount -= len;
      return entry >> 4;
    }
    // The code is longer than nine bits or does not exist. Nothing has been consumed yet, so the
    // search starts again at length 1.
    int codeValue = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      codeValue |= static_cast<int>(Bits(1));
      const int count = code.count[len];
      // `first` is the lowest code of this length and `index` the place of its symbol. With one
      // code of length 1 and two of length 2, the bits 11 give codeValue 3, first 2 and index 1,
      // hence symbol[2].
      if (codeValue - count < first) return code.symbol[index + (codeValue - first)];
      index += count;
      first += count;
      first <<= 1;
      codeValue <<= 1;
    }
    return -1;
  }

  bool Fail(const char* why) {
    failure = why;
    return false;
  }

  // Loaded bits minus unread bits are the bits used. For 2 input bytes with 8 loaded, 50 bits left
  // means 14 used and all is well; 47 left means 17 used, one more than the 16 there are.
  bool PastEnd() const { return position * 8 - static_cast<size_t>(bitCount) > size * 8; }

  bool Stored() {
    // Input is loaded in whole bytes, so bitCount % 8 is what remains of the current byte. With 61
    // bits left after a block header, 5 are dropped.
    bitBuffer >>= bitCount % 8;
    bitCount -= bitCount % 8;
    const uint32_t len = Bits(16);
    const uint32_t inverse = Bits(16);
    // The second word must be the complement of the first: a length of 5 comes with 0xFFFA.
    if ((len ^ 0xFFFF) != inverse) return Fail("refused: the compressed data is damaged (a stored block's length)");
    for (uint32_t i = 0; i < len; ++i) {
      if (out->size() >= length) return Fail("refused: the compressed data unpacks past the size the archive declares");
      out->push_back(static_cast<uint8_t>(Bits(8)));
    }
    return !PastEnd() || Fail("refused: the compressed data ends early");
  }

  bool Codes(const Huffman& lengths, const Huffman& distances) {
    static constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint16_t kDistanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                 33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      const int symbol = Decode(lengths);
      // Checked at each symbol, so the zeros fed after the end cannot keep the loop going. Extra
      // bits and distances that ran over are caught at the next symbol.
      if (symbol < 0 || PastEnd()) return Fail("refused: the compressed data is damaged or ends early");
      if (symbol < 256) {
        if (out->size() >= length)
          return Fail("refused: the compressed data unpacks past the size the archive declares");
        out->push_back(static_cast<uint8_t>(symbol));
        continue;
      }
      if (symbol == 256) return true;
      const int lengthIndex = symbol - 257;
      if (lengthIndex >= 29) return Fail("refused: the compressed data is damaged (a length code)");
      // Symbol 266 has index 9: base 13 and one extra bit, so a length of 13 or 14.
      const size_t count = kLengthBase[lengthIndex] + Bits(kLengthExtra[lengthIndex]);
      const int distanceSymbol = Decode(distances);
      if (distanceSymbol < 0 || distanceSymbol >= 30) return Fail("refused: the compressed data is damaged (a distance code)");
      const size_t distance = kDistanceBase[distanceSymbol] + Bits(kDistanceExtra[distanceSymbol]);
      if (distance > out->size()) return Fail("refused: the compressed data is damaged (a distance before the start)");
      // The subtraction cannot wrap, as the output is never longer than `length`.
      if (count > length - out->size())
        return Fail("refused: the compressed data unpacks past the size the archive declares");
      size_t from = out->size() - distance;
      // Byte by byte, since a match may overlap its own output: a distance of 1 and a count of 5
      // repeat the last byte five times, reading bytes this loop has just added.
      for (size_t k = 0; k < count; ++k) out->push_back((*out)[from + k]);
    }
  }

  bool Fixed() {
    uint8_t lengths[288 + 30];
    for (int i = 0; i < 144; ++i) lengths[i] = 8;
    for (int i = 144; i < 256; ++i) lengths[i] = 9;
    for (int i = 256; i < 280; ++i) lengths[i] = 7;
    for (int i = 280; i < 288; ++i) lengths[i] = 8;
    for (int i = 288; i < 318; ++i) lengths[i] = 5;
    Huffman literal, distance;
    // The results need no check: the literal lengths use up their code space exactly and the
    // distance lengths leave two codes free, so neither is over-subscribed.
    BuildHuffman(&literal, lengths, 288);
    BuildHuffman(&distance, lengths + 288, 30);
    return Codes(literal, distance);
  }

  bool Dynamic() {
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int literals = static_cast<int>(Bits(5)) + 257;
    const int distances = static_cast<int>(Bits(5)) + 1;
    const int codeLengths = static_cast<int>(Bits(4)) + 4;
    if (literals > 286 || distances > 30) return Fail("refused: the compressed data is damaged (code counts)");
    uint8_t lengths[320] = {};
    // Lengths come in kOrder, not by symbol; those not sent stay 0, so their symbols are unused.
    for (int i = 0; i < codeLengths; ++i) lengths[kOrder[i]] = static_cast<uint8_t>(Bits(3));
    Huffman lengthCode;
    if (!BuildHuffman(&lengthCode, lengths, 19)) return Fail("refused: the compressed data is damaged (code lengths)");
    int index = 0;
    // Literal and distance lengths form one run, so a repeat may cross from the first set into the
    // second.
    uint8_t all[320] = {};
    while (index < literals + distances) {
      const int symbol = Decode(lengthCode);
      if (symbol < 0 || PastEnd()) return Fail("refused: the compressed data is damaged (code lengths)");
      if (symbol < 16) {
        all[index++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t repeated = 0;
      int times;
      if (symbol == 16) {
        if (index == 0) return Fail("refused: the compressed data is damaged (a repeat with nothing before it)");
        repeated = all[index - 1];
        times = 3 + static_cast<int>(Bits(2));
      } else if (symbol == 17) {
        times = 3 + static_cast<int>(Bits(3));
      } else {
        times = 11 + static_cast<int>(Bits(7));
      }
      // Tested before the fill, which keeps the writes within the at most 316 lengths declared.
      if (index + times > literals + distances) return Fail("refused: the compressed data is damaged (code lengths)");
      while (times-- > 0) all[index++] = repeated;
    }
    // Without a code for 256, Codes could end only in a failure.
    if (all[256] == 0) return Fail("refused: the compressed data is damaged (no end-of-block code)");
    Huffman literal, distance;
    if (!BuildHuffman(&literal, all, literals) || !BuildHuffman(&distance, all + literals, distances))
      return Fail("refused: the compressed data is damaged (codes)");
    return Codes(literal, distance);
  }
};

}  // namespace

// For the single byte 97 both sums are 98, giving 0x00620062; no bytes at all give 1.
uint32_t Adler32(const uint8_t* bytes, size_t size) {
  uint32_t a = 1;
  uint32_t b = 0;
  while (size > 0) {
    const size_t run = size < 5552 ? size : 5552;  // the most sums that cannot overflow
    for (size_t i = 0; i < run; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    bytes += run;
    size -= run;
  }
  return b << 16 | a;
}

bool ZlibInflate(const uint8_t* in, size_t size, size_t length, std::vector<uint8_t>* out, std::string* why) {
  out->clear();
  if (size < 6) return (*why = "refused: the compressed data is shorter than a zlib stream", false);
  const unsigned method = in[0];
  const unsigned flags = in[1];
  // The two header bytes read as one big-endian number must divide by 31: 0x78 0x9C is 30876, or
  // 996 times 31. A stream that needs a preset dictionary is refused, as there is none to give it.
  if ((method & 0x0F) != 8 || (method >> 4) > 7 || (method * 256 + flags) % 31 != 0 || (flags & 0x20) != 0)
    return (*why = "refused: the data is not a zlib stream (wrong header)", false);
  out->reserve(length);
  // The values follow the member order of Inflater. The size still includes the four checksum
  // bytes, so blocks that run into them are not stopped by PastEnd until the checksum is read.
  Inflater inflater{in + 2, size - 2, 0, 0, 0, out, length};
  bool last = false;
  while (!last) {
    last = inflater.Bits(1) != 0;
    const uint32_t type = inflater.Bits(2);
    bool ok;
    if (type == 0) ok = inflater.Stored();
    else if (type == 1) ok = inflater.Fixed();
    else if (type == 2) ok = inflater.Dynamic();
    else ok = inflater.Fail("refused: the compressed data is damaged (a block of unknown type)");
    if (!ok) return (*why = inflater.failure, false);
  }
  // The Adler-32 follows on the next byte boundary, most significant byte first.
  inflater.bitBuffer >>= inflater.bitCount % 8;
  inflater.bitCount -= inflater.bitCount % 8;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored = stored << 8 | inflater.Bits(8);
  if (inflater.PastEnd())
    return (*why = "refused: the compressed data ends before its checksum", false);
  // Only too few bytes can show up here, because the blocks refuse to write past `length`.
  if (out->size() != length) return (*why = "refused: the compressed data unpacks to fewer bytes than the archive declares", false);
  if (stored != Adler32(out->data(), out->size()))
    return (*why = "refused: the compressed data's checksum (Adler-32) is wrong", false);
  return true;
}
