/*
 * Builds the two files of a save icon in memory, the icon.sys description and a model whose
 * texture shows a text, and writes each through the device layer. The description holds the title
 * as two-byte characters and the icon's file name. For the model, the text is drawn with the
 * built-in font into a square 16-bit texture, run-length compressed and appended to fixed
 * geometry. The builders touch no device, so their bytes can be examined without writing a file.
 */
#include "main/display/icon_maker.h"

#include <algorithm>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/data/builtin_font.h"

namespace {

constexpr int kLastDrawnCode = 281;   // higher codes draw "_"
constexpr int kUnderscoreCode = 95;
constexpr int kSymbolGlyphs = 256;
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 32;
constexpr int kLastColumn = 112;
constexpr int kLastRow = 96;

// Collects values in little-endian order whatever the host's own order: U32(0x00010000) appends 00
// 00 01 00.
struct Bytes {
  std::vector<uint8_t> data;
  void U16(uint16_t v) {
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(v >> 8));
  }
  void S16(int v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
};

// The fixed two-byte codes of signs (second byte after 0x81).
uint8_t SignCode(unsigned char c) {
  static const struct {
    unsigned char sign;
    uint8_t code;
  } kSigns[] = {
      {' ', 0x40}, {'[', 0x6D}, {']', 0x6E}, {'-', 0x7C}, {0xB0, 0x5B}, {0xA5, 0x45}, {'.', 0x44}, {'+', 0x7B},
      {'*', 0x96}, {'/', 0x5E}, {'!', 0x49}, {'"', 0x68}, {'#', 0x94}, {'$', 0x90}, {'%', 0x93}, {'&', 0x95},
      {'\'', 0x66}, {'(', 0x69}, {')', 0x6A}, {'=', 0x81}, {'|', 0x62}, {'\\', 0x8F}, {'?', 0x48}, {'_', 0x51},
      {'{', 0x6F}, {'}', 0x70}, {'@', 0x97}, {';', 0x47}, {':', 0x46}, {'<', 0x83}, {'>', 0x84}, {'`', 0x4D},
  };
  for (const auto& sign : kSigns)
    if (sign.sign == c) return sign.code;
  // No sign has the code 0, so 0 tells callers that the character is not in the table.
  return 0;
}

// Draws an 8 x 16 glyph at double size, each set bit becoming a 2 x 2 block, so one character
// fills a 16 x 32 cell. Clear bits leave the texels as they are.
void DrawGlyph(std::vector<uint16_t>& texels, int code, int x, int y) {
  if (code > kLastDrawnCode) code = kUnderscoreCode;
  const unsigned char* rows = kBuiltinFont[code];
  for (int row = 0; row < kGlyphBytes; ++row) {
    for (int column = 0; column < 8; ++column) {
      if ((rows[row] & (0x80 >> column)) == 0) continue;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int tx = x + column * 2 + dx;
          const int ty = y + row * 2 + dy;
          // A character pushed onto a fifth line lies below the texture: nothing of it is drawn.
          if (tx < kIconTextureSide && ty < kIconTextureSide) texels[ty * kIconTextureSide + tx] = 0xFFFF;
        }
      }
    }
  }
}

struct Vertex {
  int x, y, u, v, normalZ;
};

}  // namespace

bool IconTitleCharacterFits(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || SignCode(c) != 0;
}

// Expects characters accepted by IconTitleCharacterFits, since whatever is not a sign is coded as
// a letter or digit. Characters past kIconTitleChars are dropped.
std::vector<uint8_t> IconTitleBytes(const char* title) {
  std::vector<uint8_t> bytes;
  for (int i = 0; title[i] != '\0' && i < kIconTitleChars; ++i) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    const uint8_t sign = SignCode(c);
    if (sign != 0) {
      bytes.push_back(0x81);
      bytes.push_back(sign);
    } else {
      bytes.push_back(0x82);
      // Digits and capitals share one offset, small letters have another: "0" gives 0x4F, "A"
      // gives 0x60 and "a" gives 0x81.
      bytes.push_back(static_cast<uint8_t>(c < 'a' ? c + 0x1F : c + 0x20));
    }
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

std::vector<uint8_t> IconSysBytes(const char* title, const char* iconFileName) {
  Bytes b;
  b.data = {'P', 'S', '2', 'D'};
  b.U16(0);
  b.U16(0);
  b.U32(0);
  b.U32(64);
  for (int i = 0; i < 16; ++i) b.U32(0);
  const float lights[7][4] = {{0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, 0.4f, -0.1f, 0.0f}, {-0.5f, -0.5f, 0.5f, 0.0f},
                              {0.5f, 0.5f, 0.5f, 0.0f}, {0.7f, 0.7f, 0.7f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f},
                              {1.0f, 1.0f, 1.0f, 0.0f}};
  for (const auto& light : lights)
    for (float value : light) b.F32(value);
  std::vector<uint8_t> bytes = b.data;
  // The fields so far take 16 + 64 + 112 = 192 bytes, which is where the title begins. The zero
  // fill also ends the file names, which are cut to 63 characters in fields 64 bytes apart.
  bytes.resize(kIconSysSize, 0);
  const std::vector<uint8_t> titleBytes = IconTitleBytes(title);
  std::memcpy(bytes.data() + 192, titleBytes.data(), titleBytes.size());
  const size_t nameLength = std::min<size_t>(std::strlen(iconFileName), 63);
  for (int field : {260, 324, 388}) std::memcpy(bytes.data() + field, iconFileName, nameLength);
  return bytes;
}

std::vector<uint16_t> RenderIconText(const char* text) {
  std::vector<uint16_t> texels(kIconTextureSide * kIconTextureSide, 0);
  const size_t length = std::strlen(text);
  int x = 0;
  int y = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 9) {
      x += 8;
      continue;
    }
    if (c == 11 || c == 13) {
      y += c == 11 ? 16 : kCellHeight;
      x = 0;
      continue;
    }
    if (y > kLastRow) break;
    // The wrap waits for the next character, so a text that exactly fills a line does not start an
    // empty one.
    if (x > kLastColumn) {
      x = 0;
      y += kCellHeight;
    }
    // 0xFF and a character from "0" to "=" select a symbol made of two glyphs: "1" gives 258 and
    // 259. For "5" to "9" only the first is drawn. Any other second character is skipped together
    // with the 0xFF, and a 0xFF at the very end is drawn as an ordinary character.
    if (c == 0xFF && i + 1 < length) {
      const char f = text[++i];
      if (f < '0' || f > '=') continue;
      const int k = f - '0';
      DrawGlyph(texels, kSymbolGlyphs + 2 * k, x, y);
      if (f >= '5' && f <= '9') {
        x += kCellWidth;
      } else if (x + kCellWidth <= kLastColumn) {
        DrawGlyph(texels, kSymbolGlyphs + 2 * k + 1, x + kCellWidth, y);
        x += 2 * kCellWidth;
      } else {
        // There is no room for the right half, so only the left one is drawn and the text goes on
        // in the next line.
        x = 0;
        y += kCellHeight;
      }
      continue;
    }
    DrawGlyph(texels, c, x, y);
    x += kCellWidth;
  }
  return texels;
}

// Gives pairs of count and value: the texels 0, 0, 0, 0xFFFF become 3, 0, 1, 0xFFFF. The count has
// 16 bits, so a run must stay below 65536.
std::vector<uint16_t> CompressIconTexture(const std::vector<uint16_t>& texels) {
  std::vector<uint16_t> pairs;
  for (size_t i = 0; i < texels.size();) {
    size_t run = 1;
    while (i + run < texels.size() && texels[i + run] == texels[i]) ++run;
    pairs.push_back(static_cast<uint16_t>(run));
    pairs.push_back(texels[i]);
    i += run;
  }
  return pairs;
}

std::vector<uint8_t> IconModelBytes(const char* text) {
  // Two faces of two triangles each cover the same square with opposite normals. The second
  // reverses u, so the text is not mirrored when seen from the other side.
  static const Vertex kVertices[12] = {
      {-10240, -18432, 4096, 0, 4096},    {10240, -18432, 0, 0, 4096},     {10240, 2048, 0, 4096, 4096},
      {10240, 2048, 0, 4096, 4096},       {-10240, 2048, 4096, 4096, 4096}, {-10240, -18432, 4096, 0, 4096},
      {10240, -18432, 4096, 0, -4096},    {-10240, -18432, 0, 0, -4096},   {-10240, 2048, 0, 4096, -4096},
      {-10240, 2048, 0, 4096, -4096},     {10240, 2048, 4096, 4096, -4096}, {10240, -18432, 4096, 0, -4096},
  };
  Bytes b;
  b.U32(0x00010000);
  b.U32(1);
  b.U32(14);
  b.F32(1.0f);
  // The vertex count, which has to match the table; each vertex takes 24 bytes.
  b.U32(12);
  for (const Vertex& v : kVertices) {
    b.S16(v.x);
    b.S16(v.y);
    b.S16(0);
    b.S16(0);
    b.S16(0);
    b.S16(0);
    b.S16(v.normalZ);
    b.S16(0);
    b.S16(v.u);
    b.S16(v.v);
    for (int i = 0; i < 4; ++i) b.data.push_back(128);
  }
  b.U32(1);
  b.U32(1);
  b.F32(1.0f);
  b.U32(0);
  b.U32(1);
  b.U32(0);
  b.U32(1);
  b.U32(1);
  b.U32(1);
  const std::vector<uint16_t> pairs = CompressIconTexture(RenderIconText(text));
  // The length is in bytes, and each value in pairs takes two.
  b.U32(static_cast<uint32_t>(pairs.size() * 2));
  for (uint16_t value : pairs) b.U16(value);
  return b.data;
}

namespace {

int WriteWhole(const char* path, const std::vector<uint8_t>& bytes) {
  const DevHandle handle = DevOpen(path, FIO_O_WRONLY | FIO_O_CREAT);
  if (handle < 0) return -1;
  const int size = static_cast<int>(bytes.size());
  const bool written = DevWrite(handle, bytes.data(), size) == size;
  // The close counts as part of the write, so an error reported only there still gives -1.
  const bool closed = DevClose(handle) >= 0;
  return written && closed ? 0 : -1;
}

}  // namespace

int WriteIconSys(const char* title, const char* iconFileName, const char* path) {
  return WriteWhole(path, IconSysBytes(title, iconFileName));
}

int WriteIconModel(const char* text, const char* path) { return WriteWhole(path, IconModelBytes(text)); }
