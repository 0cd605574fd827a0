/*
 * Compares each page of a card image with the error-correction codes stored behind it and reports
 * the pages that disagree, changing nothing. The path version loads the file and passes its bytes
 * to the in-memory version, which walks the image slot by slot, skips erased slots and lets
 * CheckPage add one line per bad page.
 */
#include "console/tools/card_spare_check.h"

#include <cstdio>
#include <vector>

#include "iop/cardimg/ecc.h"
#include "iop/cardimg/superblock.h"

namespace {

constexpr int kSlotLen = kCardPageLen + kCardSpareLen;
constexpr int kCodeLen = 3;

// A slot of one value throughout was erased and never written: it carries no codes.
bool IsErasedSlot(const unsigned char* slot) {
  for (int i = 1; i < kSlotLen; ++i)
    if (slot[i] != slot[0]) return false;
  // A slot filled with any other single value is still checked.
  return slot[0] == 0x00 || slot[0] == 0xFF;
}

// Each format must take a long and then up to two ints; callers with one int pass 0 for the other,
// which printf ignores.
void AddLine(std::string* report, const char* format, long page, int a, int b) {
  char line[200];
  std::snprintf(line, sizeof line, format, page, a, b);
  *report += line;
}

// The findings of one page's four quarters as one line; false when all match.
bool CheckPage(const unsigned char* slot, long page, std::string* report) {
  // byte and bit keep the last data error found, so they describe the page only when dataBits is
  // 1.
  int dataBits = 0, codeBits = 0, broken = 0, byte = 0, bit = 0;
  for (int q = 0; q < kCardPageLen / kCardEccQuarterLen; ++q) {
    // Quarter q has its three code bytes at q * 3 in the spare area: quarter 2 uses spare bytes 6
    // to 8.
    const CardEccQuarterCheck check =
        CardEccCheckQuarter(slot + q * kCardEccQuarterLen, slot + kCardPageLen + q * kCodeLen);
    if (check.finding == CardEccFinding::kDataBit) {
      ++dataBits;
      byte = q * kCardEccQuarterLen + check.byte;
      bit = check.bit;
    }
    if (check.finding == CardEccFinding::kCodeBit) ++codeBits;
    if (check.finding == CardEccFinding::kUncorrectable) ++broken;
  }
  if (dataBits + codeBits + broken == 0) return false;
  // The order matters: one quarter beyond repair decides the message for the page. A page with one
  // data error and one code error reaches the last case, reported as 2 quarters.
  if (broken > 0)
    AddLine(report, "spare codes: page %ld: the codes do not match in %d quarter(s); more than one bit "
                    "differs, which a single-bit correction cannot repair\n", page, broken, 0);
  else if (dataBits == 1 && codeBits == 0)
    AddLine(report, "spare codes: page %ld: the codes do not match; a single-bit correction would repair "
                    "byte %d, bit %d of the page\n", page, byte, bit);
  else if (dataBits == 0)
    AddLine(report, "spare codes: page %ld: %d stored code(s) have one wrong bit; the page's bytes are "
                    "sound and a single-bit correction would repair the code\n", page, codeBits, 0);
  else
    AddLine(report, "spare codes: page %ld: the codes do not match in %d quarter(s); a single-bit "
                    "correction would repair each (one wrong bit per quarter)\n", page, dataBits + codeBits, 0);
  return true;
}

}  // namespace

int CheckSpareCodes(const unsigned char* image, size_t size, std::string* report) {
  // Guards the superblock parse below, which is given no length.
  if (size < static_cast<size_t>(kSlotLen)) return -1;
  CardSuperblock sb{};
  ParseCardSuperblock(image, &sb);
  if (CardSpareFromSize(sb, size) != 1) return 0;
  int mismatched = 0;
  long page = 0;
  // page counts erased slots as well, so the reported number matches the position in the image. An
  // incomplete slot at the end is not checked.
  for (size_t at = 0; at + kSlotLen <= size; at += kSlotLen, ++page)
    if (!IsErasedSlot(image + at) && CheckPage(image + at, page, report)) ++mismatched;
  return mismatched;
}

int CheckSpareCodes(const std::string& imagePath, std::string* report) {
  std::FILE* in = std::fopen(imagePath.c_str(), "rb");
  if (in == nullptr) return -1;
  std::vector<unsigned char> bytes;
  long size = -1;
  // If a seek or ftell fails, read stays false and nothing is loaded. An empty file reads fine but
  // then gives -1 for being shorter than a slot.
  bool read = std::fseek(in, 0, SEEK_END) == 0 && (size = std::ftell(in)) >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
  if (read) bytes.resize(static_cast<size_t>(size));
  read = read && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  std::fclose(in);
  return read ? CheckSpareCodes(bytes.data(), bytes.size(), report) : -1;
}
