// The graphics kit's stand-in: draws in software into two buffers of the drawing size
// (640 x 448 NTSC, 640 x 512 PAL), flips them at the vertical-blank wait, and keeps for
// each buffer a log of what it shows (text runs, glyphs, fills, textured sprites) since
// it was last covered whole. Drawing is executed at once into the drawing buffer, so a
// presented frame shows everything drawn before its flip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DrawLogEntry {
  enum class Kind { Text, Glyph, Fill, Texture };
  Kind kind;
  int x1, y1, x2, y2;  // text and glyph: x1, y1 only
  uint32_t colour;     // 0xAABBGGRR
  std::string bytes;   // text runs
  int code;            // glyphs
};

// One line of the log file format: `text X Y 0xCOLOUR "bytes"` (bytes outside
// printable ASCII, and the backslash, as \xNN; the text runs to the line's last quote), `glyph X Y 0xCOLOUR CODE`,
// `fill X1 Y1 X2 Y2 0xCOLOUR`, `texture X1 Y1 X2 Y2 0xCOLOUR`.
std::string FormatDrawLogEntry(const DrawLogEntry& entry);

struct GsVideoState {
  int interlace = 0, mode = 0, ffmd = 0;  // the last set-video-mode call
  int setCrtCalls = 0;
  int display[2][6] = {};  // dx, dy, magh, magv, dw, dh of both read circuits
};

// The presented frame: pixels 0xAABBGGRR, row by row, of the drawing size.
int GsFrameWidth();
int GsFrameHeight();
bool GsFrameInterlaced();
const std::vector<uint32_t>& GsPresentedPixels();
// The pixel a viewer sees at (x, y): without interlace only even lines are shown, each
// twice.
uint32_t GsShownPixel(int x, int y);
const std::vector<DrawLogEntry>& GsPresentedLog();
std::string GsPresentedLogText();
// Writes the presented frame as it is shown; 0 or a negative code (no PNG support, the
// file cannot be written).
int GsWritePng(const std::string& path);
uint64_t GsPresentCount();
const GsVideoState& GsVideo();

// Front ends: called at every vertical-blank wait, after the flip.
using GsVsyncHook = void (*)();
void GsSetVsyncHook(GsVsyncHook hook);

// Forgets the buffers, textures, logs and video state (tests; power on).
void GsStandinReset();
