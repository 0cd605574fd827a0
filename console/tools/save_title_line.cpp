/*
 * Reads the title field of an icon.sys image, cuts it at the line break stored in the header,
 * converts each half to single-byte text and joins them. A break that cannot be used makes the
 * whole title one line.
 */
#include "console/tools/save_title_line.h"

#include "main/display/title_text.h"

namespace {

constexpr size_t kTitleOffset = 192;
constexpr size_t kTitleBytes = 68;  // 34 two-byte characters, the last one the end
constexpr size_t kLineBreakOffset = 6;

std::string AsciiOf(const std::string& twoByte) {
  std::string out(twoByte.size() + 1, '\0');
  TitleToAscii(out.data(), twoByte.c_str());
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

}  // namespace

std::string SaveTitleLine(const std::vector<uint8_t>& iconSys) {
  // This one check covers the reads below, the break at offsets 6 and 7 included.
  if (iconSys.size() < kTitleOffset + kTitleBytes) return {};
  std::string title;
  for (size_t i = 0; i + 1 < kTitleBytes; i += 2) {
    const uint8_t first = iconSys[kTitleOffset + i];
    const uint8_t second = iconSys[kTitleOffset + i + 1];
    if (first == 0) break;
    title.push_back(static_cast<char>(first));
    if (second == 0) break;
    title.push_back(static_cast<char>(second));
  }
  // The break is counted in bytes and lies on a character's start inside the title.
  const size_t split = iconSys[kLineBreakOffset] | static_cast<size_t>(iconSys[kLineBreakOffset + 1]) << 8;
  // A break of 3 would cut a two-byte character in half, and 40 lies beyond a ten-byte title; both
  // leave the title whole.
  if (split == 0 || split >= title.size() || split % 2 != 0) return AsciiOf(title);
  const std::string first = AsciiOf(title.substr(0, split));
  const std::string second = AsciiOf(title.substr(split));
  // A blank is added only where neither side has one: "Game" and "Save1" with a break at 8 become
  // "Game Save1", while "Game " and "Save" are joined as they are.
  const bool blankThere = first.empty() || second.empty() || first.back() == ' ' || second.front() == ' ';
  return blankThere ? first + second : first + " " + second;
}
