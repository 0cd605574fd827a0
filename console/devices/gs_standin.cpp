/*
 * Carries out the graphics kit's drawing calls in software on one static state object. Sprites and
 * textures change the pixels of the current drawing buffer and are noted in its log;
 * gsKit_sync_flip then exchanges the two buffers, and the reading functions return what was
 * presented. A texture has to be given an address by gsKit_vram_alloc and be uploaded before a
 * textured sprite can find it. A change of height wipes both buffers and their logs.
 */
#include "console/devices/gs_standin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "main/platform/draw_log.h"
#include "main/platform/gskit.h"

#ifdef KESTREL_HAVE_PNG
#include <png.h>
#endif

namespace {

constexpr unsigned kVramSize = 4 * 1024 * 1024;

struct Buffer {
  std::vector<uint32_t> pixels;
  std::vector<DrawLogEntry> log;
};

struct Texture {
  int width = 0, height = 0, psm = GS_PSM_CT24;
  std::vector<uint8_t> bytes;
};

struct Standin {
  GSGLOBAL global{};
  bool globalMade = false;
  int width = 640, height = 448;
  Buffer buffers[2];
  int drawing = 0;    // index of the drawing buffer
  int presented = 1;  // index of the buffer last presented
  bool everPresented = false;
  // Above 0 while glyphs are being drawn; sprites then still set pixels but are not logged as
  // fills.
  int glyphDepth = 0;
  unsigned vramTop = 0;
  std::map<unsigned, Texture> textures;
  GsVideoState video;
  uint64_t presents = 0;
  GsVsyncHook hook = nullptr;
};

// Built on first use, so it does not depend on the order in which global objects are initialised.
Standin& S() {
  static Standin standin;
  return standin;
}

// The readers return references, so the empty results given before the first flip have to outlive
// the call.
const std::vector<uint32_t> kNoPixels;
const std::vector<DrawLogEntry> kNoLog;

// A call with the present height keeps the picture and the logs, so setting the same video mode
// again does not blank the screen.
void SizeBuffers(int height) {
  Standin& s = S();
  if (s.height == height && !s.buffers[0].pixels.empty()) return;
  s.height = height;
  for (Buffer& b : s.buffers) {
    b.pixels.assign(static_cast<size_t>(s.width) * s.height, 0xFF000000u);
    b.log.clear();
  }
}

// Lets drawing and flipping work even when no screen has been initialised since the start or a
// reset.
void EnsureBuffers() {
  if (S().buffers[0].pixels.empty()) SizeBuffers(S().height);
}

Buffer& Drawing() {
  EnsureBuffers();
  return S().buffers[S().drawing];
}

// Clips a rectangle to the buffer; false when nothing is left.
bool Clip(int& x1, int& y1, int& x2, int& y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, S().width);
  y2 = std::min(y2, S().height);
  // The right and bottom edges lie outside the rectangle, so equal or reversed edges leave nothing
  // to draw.
  return x1 < x2 && y1 < y2;
}

void Record(DrawLogEntry entry) {
  Buffer& b = Drawing();
  // A fill or texture over the whole buffer hides what was drawn before it, so the log can restart
  // with this entry. The coordinates are tested unclipped, and a rectangle larger than the screen
  // counts too.
  const bool whole = (entry.kind == DrawLogEntry::Kind::Fill ||
                      entry.kind == DrawLogEntry::Kind::Texture) &&
                     entry.x1 <= 0 && entry.y1 <= 0 && entry.x2 >= S().width &&
                     entry.y2 >= S().height;
  if (whole) b.log.clear();
  // A screen that is never covered whole (a long copy redrawing its message line) would
  // grow the log without end; the oldest entries, long since drawn over, go first.
  constexpr size_t kMostEntries = 65536;
  // Half the log goes at once, so the costly move of the remaining entries happens once in 32768
  // additions and not at each one.
  if (b.log.size() >= kMostEntries) b.log.erase(b.log.begin(), b.log.begin() + kMostEntries / 2);
  b.log.push_back(std::move(entry));
}

// The loop variable is unsigned so that bytes from 0x80 up are not negative: 0xFF gives \xFF. A
// quote passes unescaped, as the line format ends the text at the last quote.
void Escape(std::string& out, const std::string& bytes) {
  char hex[8];
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
}

}  // namespace

std::string FormatDrawLogEntry(const DrawLogEntry& e) {
  // Text bytes never go through this buffer, so its size does not limit them. The longest line
  // written here is a texture with four 11-character numbers, at 66 characters.
  char line[128];
  switch (e.kind) {
    case DrawLogEntry::Kind::Text: {
      std::snprintf(line, sizeof line, "text %d %d 0x%08X \"", e.x1, e.y1, e.colour);
      std::string out = line;
      Escape(out, e.bytes);
      return out + "\"";
    }
    case DrawLogEntry::Kind::Glyph:
      std::snprintf(line, sizeof line, "glyph %d %d 0x%08X %d", e.x1, e.y1, e.colour, e.code);
      return line;
    case DrawLogEntry::Kind::Fill:
      std::snprintf(line, sizeof line, "fill %d %d %d %d 0x%08X", e.x1, e.y1, e.x2, e.y2,
                    e.colour);
      return line;
    case DrawLogEntry::Kind::Texture:
      std::snprintf(line, sizeof line, "texture %d %d %d %d 0x%08X", e.x1, e.y1, e.x2, e.y2,
                    e.colour);
      return line;
  }
  return {};
}

// ---- graphics kit ----

GSGLOBAL* gsKit_init_global_custom(unsigned persistentQueueSize, unsigned oneshotQueueSize) {
  Standin& s = S();
  // The struct is static, so each call returns the same address, and a pointer from an earlier
  // call sees the defaults come back too.
  s.global = GSGLOBAL{};
  s.global.Mode = GS_MODE_NTSC;
  s.global.Interlace = GS_INTERLACED;
  s.global.Field = GS_FIELD;
  s.global.Width = 640;
  s.global.Height = 448;
  s.global.PSM = GS_PSM_CT24;
  s.global.DoubleBuffering = GS_SETTING_ON;
  s.global.PersistentQueueSize = persistentQueueSize;
  s.global.OneshotQueueSize = oneshotQueueSize;
  s.globalMade = true;
  return &s.global;
}

// Takes its settings from the struct, so changes made by the caller after gsKit_init_global_custom
// count. The width is stored first because SizeBuffers uses it; the height follows from the mode
// and not from the struct's Height.
void gsKit_init_screen(GSGLOBAL* gsGlobal) {
  S().width = gsGlobal->Width;
  SizeBuffers(gsGlobal->Mode == GS_MODE_PAL ? 512 : 448);
  SetGsCrt(static_cast<short>(gsGlobal->Interlace), static_cast<short>(gsGlobal->Mode),
           static_cast<short>(gsGlobal->Field));
}

// There are no queues to choose between, since drawing is not deferred.
void gsKit_mode_switch(GSGLOBAL*, int) {}

void gsKit_clear(GSGLOBAL*, uint64_t colour) {
  Buffer& b = Drawing();
  // The top byte is forced to 0xFF, as stored pixels are opaque.
  std::fill(b.pixels.begin(), b.pixels.end(), static_cast<uint32_t>(colour) | 0xFF000000u);
  // Clearing leaves an empty log, whereas a sprite over the whole screen leaves one fill entry.
  b.log.clear();
}

void gsKit_prim_sprite(GSGLOBAL*, float fx1, float fy1, float fx2, float fy2, int,
                       uint64_t colour) {
  int x1 = static_cast<int>(fx1), y1 = static_cast<int>(fy1);
  int x2 = static_cast<int>(fx2), y2 = static_cast<int>(fy2);
  const uint32_t c = static_cast<uint32_t>(colour);
  // Logged before clipping, so the entry keeps the coordinates asked for, even those of a sprite
  // wholly off the screen.
  if (S().glyphDepth == 0) Record({DrawLogEntry::Kind::Fill, x1, y1, x2, y2, c, {}, 0});
  if (!Clip(x1, y1, x2, y2)) return;
  Buffer& b = Drawing();
  const uint32_t pixel = c | 0xFF000000u;
  const int w = S().width;
  // A column one pixel wide is written directly, without a fill call for each row; the result is
  // the same.
  if (x2 - x1 == 1) {
    for (int y = y1; y < y2; ++y) b.pixels[static_cast<size_t>(y) * w + x1] = pixel;
    return;
  }
  for (int y = y1; y < y2; ++y) {
    uint32_t* row = &b.pixels[static_cast<size_t>(y) * w];
    std::fill(row + x1, row + x2, pixel);
  }
}

void gsKit_prim_sprite_texture(GSGLOBAL*, const GSTEXTURE* texture, float fx1, float fy1,
                               float u1, float v1, float fx2, float fy2, float u2, float v2,
                               int, uint64_t colour) {
  int x1 = static_cast<int>(fx1), y1 = static_cast<int>(fy1);
  int x2 = static_cast<int>(fx2), y2 = static_cast<int>(fy2);
  const uint32_t c = static_cast<uint32_t>(colour);
  // Logged even when no texture was uploaded at this address and nothing is drawn.
  Record({DrawLogEntry::Kind::Texture, x1, y1, x2, y2, c, {}, 0});
  auto found = S().textures.find(texture->Vram);
  // Also keeps the divisions below from dividing by zero; a sprite with reversed corners is logged
  // but not drawn.
  if (found == S().textures.end() || fx2 <= fx1 || fy2 <= fy1) return;
  const Texture& t = found->second;
  const float du = (u2 - u1) / (fx2 - fx1), dv = (v2 - v1) / (fy2 - fy1);
  // Clip moves x1 and y1, but texture positions are measured from the sprite's unclipped corner.
  const int ox1 = x1, oy1 = y1;
  if (!Clip(x1, y1, x2, y2)) return;
  Buffer& b = Drawing();
  const int bpp = t.psm == GS_PSM_CT32 ? 4 : 3;
  // Modulation per channel through one table each: texel * c / 128, limited to 255.
  uint8_t table[3][256];
  for (int ch = 0; ch < 3; ++ch) {
    // 0x80 is the neutral factor: texel 200 stays 200, and with 0x40 it becomes 200 * 64 / 128 =
    // 100.
    const uint32_t m = (c >> (8 * ch)) & 0xFF;
    for (uint32_t v = 0; v < 256; ++v) table[ch][v] = static_cast<uint8_t>(std::min<uint32_t>(255, (v * m) >> 7));
  }
  // Texel steps in 16.16 fixed point, sampling each pixel's centre.
  const int64_t uStep = static_cast<int64_t>(du * 65536.0f);
  // For a sprite from x = -2 to 2 over texels 0 to 2, du is 0.5. The first visible pixel, x = 0,
  // starts at (2 + 0.5) * 0.5 = 1.25, stored as 81920, and so takes texel 1.
  const int64_t uStart = static_cast<int64_t>((u1 + (static_cast<float>(x1 - ox1) + 0.5f) * du) * 65536.0f);
  for (int y = y1; y < y2; ++y) {
    const int v = static_cast<int>(v1 + (static_cast<float>(y - oy1) + 0.5f) * dv);
    // Positions outside the texture are skipped, neither repeated nor held at the edge. This also
    // keeps src inside the copied bytes.
    if (v < 0 || v >= t.height) continue;
    uint32_t* row = &b.pixels[static_cast<size_t>(y) * S().width];
    const uint8_t* src = &t.bytes[static_cast<size_t>(v) * t.width * bpp];
    int64_t uFixed = uStart;
    for (int x = x1; x < x2; ++x, uFixed += uStep) {
      const int64_t u = uFixed >> 16;
      if (u < 0 || u >= t.width) continue;
      const uint8_t* texel = src + static_cast<size_t>(u) * bpp;
      if (bpp == 4 && texel[3] == 0) continue;  // transparent surroundings of icons
      // Texel bytes come as red, green, blue and end up in 0xAABBGGRR order. Alpha is not blended:
      // a texel that is not skipped replaces the pixel.
      row[x] = 0xFF000000u | table[0][texel[0]] | (table[1][texel[1]] << 8) |
               (table[2][texel[2]] << 16);
    }
  }
}

// 4 bytes a pixel for CT32 and 3 for other formats. The upload copies this many bytes and the
// textured sprite steps by the same rule, so both must change together.
unsigned gsKit_texture_size(int width, int height, int psm) {
  const unsigned bpp = psm == GS_PSM_CT32 ? 4 : 3;
  return static_cast<unsigned>(width) * static_cast<unsigned>(height) * bpp;
}

unsigned gsKit_vram_alloc(GSGLOBAL*, unsigned size, int) {
  Standin& s = S();
  // Rounds up to a multiple of 256: 12 bytes take 256.
  const unsigned aligned = (size + 255u) & ~255u;
  // Compared with the space left, so vramTop never passes kVramSize and the subtraction cannot
  // wrap.
  if (aligned > kVramSize - s.vramTop) return GSKIT_ALLOC_ERROR;
  const unsigned at = s.vramTop;
  s.vramTop += aligned;
  return at;
}

// Addresses are handed out from 0 again, so the old textures must go too, or a sprite could find
// one under a reused address.
void gsKit_vram_clear(GSGLOBAL*) {
  S().vramTop = 0;
  S().textures.clear();
}

void gsKit_texture_upload(GSGLOBAL*, GSTEXTURE* texture) {
  // A failed allocation must not be stored, or textures that found no room would share the error
  // value as their address.
  if (texture->Mem == nullptr || texture->Vram == GSKIT_ALLOC_ERROR) return;
  Texture& t = S().textures[texture->Vram];
  t.width = texture->Width;
  t.height = texture->Height;
  t.psm = texture->PSM;
  const unsigned size = gsKit_texture_size(t.width, t.height, t.psm);
  const uint8_t* mem = static_cast<const uint8_t*>(texture->Mem);
  // The texels are copied, so later changes to Mem show only after another upload. Mem must hold
  // the full size computed here.
  t.bytes.assign(mem, mem + size);
}

// The buffer that becomes the drawing buffer is not cleared: it keeps its pixels and log from its
// last turn. The hook runs last, so it already reads the new frame and count.
void gsKit_sync_flip(GSGLOBAL*) {
  Standin& s = S();
  EnsureBuffers();
  s.presented = s.drawing;
  s.drawing ^= 1;
  s.everPresented = true;
  ++s.presents;
  if (s.hook != nullptr) s.hook();
}

void gsKit_queue_exec(GSGLOBAL*) {}

// Reached directly or through gsKit_init_screen; setCrtCalls counts both.
void SetGsCrt(short interlace, short mode, short ffmd) {
  Standin& s = S();
  s.video.interlace = interlace;
  s.video.mode = mode;
  s.video.ffmd = ffmd;
  ++s.video.setCrtCalls;
  SizeBuffers(mode == GS_MODE_PAL ? 512 : 448);
}

// Circuit is 0 or 1. The values are only kept for GsVideo and neither move nor scale the picture.
static void SetDisplay(int circuit, int dx, int dy, int magh, int magv, int dw, int dh) {
  int* d = S().video.display[circuit];
  d[0] = dx;
  d[1] = dy;
  d[2] = magh;
  d[3] = magv;
  d[4] = dw;
  d[5] = dh;
}

void GS_SET_DISPLAY1(int dx, int dy, int magh, int magv, int dw, int dh) {
  SetDisplay(0, dx, dy, magh, magv, dw, dh);
}

void GS_SET_DISPLAY2(int dx, int dy, int magh, int magv, int dw, int dh) {
  SetDisplay(1, dx, dy, magh, magv, dw, dh);
}

// ---- draw log ----

void DrawLogText(int x, int y, uint64_t colour, const char* bytes, int length) {
  // An empty run leaves no entry. The length alone ends the text, so the bytes need no closing
  // zero.
  if (length <= 0) return;
  Record({DrawLogEntry::Kind::Text, x, y, 0, 0, static_cast<uint32_t>(colour),
          std::string(bytes, static_cast<size_t>(std::max(length, 0))), 0});
}

void DrawLogGlyph(int x, int y, uint64_t colour, int code) {
  Record({DrawLogEntry::Kind::Glyph, x, y, 0, 0, static_cast<uint32_t>(colour), {}, code});
}

void DrawLogGlyphsBegin() { ++S().glyphDepth; }
void DrawLogGlyphsEnd() {
  // A surplus end is ignored; a negative depth would keep later fills out of the log.
  if (S().glyphDepth > 0) --S().glyphDepth;
}

// ---- what tests and front ends read ----

int GsFrameWidth() { return S().width; }
int GsFrameHeight() { return S().height; }
bool GsFrameInterlaced() { return S().video.interlace == GS_INTERLACED; }

// The reference points into a live buffer, which becomes the drawing buffer at the next flip; a
// caller who needs the frame longer has to copy it.
const std::vector<uint32_t>& GsPresentedPixels() {
  if (!S().everPresented) return kNoPixels;
  return S().buffers[S().presented].pixels;
}

uint32_t GsShownPixel(int x, int y) {
  const std::vector<uint32_t>& p = GsPresentedPixels();
  // 0 stands for no pixel, as drawn pixels have 0xFF in the top byte.
  if (p.empty() || x < 0 || y < 0 || x >= S().width || y >= S().height) return 0;
  if (!GsFrameInterlaced()) y &= ~1;
  return p[static_cast<size_t>(y) * S().width + x];
}

const std::vector<DrawLogEntry>& GsPresentedLog() {
  if (!S().everPresented) return kNoLog;
  return S().buffers[S().presented].log;
}

std::string GsPresentedLogText() {
  std::string out;
  for (const DrawLogEntry& e : GsPresentedLog()) out += FormatDrawLogEntry(e) + "\n";
  return out;
}

// Returns -1 when the file cannot be opened or closed, -2 for a libpng failure and -3 when built
// without PNG support.
int GsWritePng(const std::string& path) {
#ifdef KESTREL_HAVE_PNG
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back here with a nonzero value, so this branch also handles
  // failures of the calls further down.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return -2;
  }
  const int w = S().width, h = S().height;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Read as a viewer sees it, so without interlace the file has doubled lines. Before the
      // first flip the picture is black.
      const uint32_t p = GsShownPixel(x, y);
      row[x * 3] = static_cast<png_byte>(p & 0xFF);
      row[x * 3 + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<png_byte>((p >> 16) & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing writes out what is still buffered, so a late write error shows only here.
  return std::fclose(file) == 0 ? 0 : -1;
#else
  (void)path;
  return -3;
#endif
}

uint64_t GsPresentCount() { return S().presents; }
const GsVideoState& GsVideo() { return S().video; }

void GsSetVsyncHook(GsVsyncHook hook) { S().hook = hook; }

// The hook survives, so a front end stays attached. The buffers are emptied and made anew, at 640
// x 448 by default, when next needed.
void GsStandinReset() {
  GsVsyncHook hook = S().hook;
  Standin& s = S();
  s = Standin{};
  s.hook = hook;
}
