// The graphics kit and the video calls the display uses: filled and textured sprites
// with colour modulation, texture upload, clear, vertical-blank wait with buffer flip,
// the video mode and the display position registers. Written from what the display
// needs; constant values are the console's.
#pragma once

#include <cstdint>

// Video modes (hardware mode numbers of the set-video-mode call).
constexpr int GS_MODE_NTSC = 0x02;
constexpr int GS_MODE_PAL = 0x03;
constexpr int GS_NONINTERLACED = 0x00;
constexpr int GS_INTERLACED = 0x01;
constexpr int GS_FIELD = 0x00;
constexpr int GS_FRAME = 0x01;

// Pixel storage modes of textures.
constexpr int GS_PSM_CT32 = 0x00;
constexpr int GS_PSM_CT24 = 0x01;

// Queue modes.
constexpr int GS_PERSISTENT = 0x00;
constexpr int GS_ONESHOT = 0x01;

constexpr int GS_SETTING_OFF = 0;
constexpr int GS_SETTING_ON = 1;

// Texture memory kinds for gsKit_vram_alloc.
constexpr int GSKIT_ALLOC_SYSBUFFER = 0;
constexpr int GSKIT_ALLOC_USERBUFFER = 1;
constexpr unsigned GSKIT_ALLOC_ERROR = 0xFFFFFFFFu;

constexpr int GS_FILTER_NEAREST = 0;
constexpr int GS_FILTER_LINEAR = 1;

// The kit's global state: video mode and drawing buffer set-up.
struct GSGLOBAL {
  int Mode;             // GS_MODE_NTSC / GS_MODE_PAL
  int Interlace;        // GS_INTERLACED / GS_NONINTERLACED
  int Field;            // GS_FIELD / GS_FRAME
  int Width;            // drawing buffer width
  int Height;           // display height (drawing buffer height with interlace)
  int StartX;
  int StartY;
  int PSM;              // drawing buffer format
  int PSMZ;
  int DoubleBuffering;  // GS_SETTING_ON / OFF
  int ZBuffering;
  int PrimAlphaEnable;
  unsigned PersistentQueueSize;
  unsigned OneshotQueueSize;
};

// A texture: pixels in EE memory (Mem) and where they live in video memory (Vram).
struct GSTEXTURE {
  int Width;
  int Height;
  int PSM;
  int Filter;
  void* Mem;
  unsigned Vram;
};

GSGLOBAL* gsKit_init_global_custom(unsigned persistentQueueSize, unsigned oneshotQueueSize);
void gsKit_init_screen(GSGLOBAL* gsGlobal);
void gsKit_mode_switch(GSGLOBAL* gsGlobal, int mode);
void gsKit_clear(GSGLOBAL* gsGlobal, uint64_t colour);
// A solid rectangle covering x1 <= x < x2, y1 <= y < y2.
void gsKit_prim_sprite(GSGLOBAL* gsGlobal, float x1, float y1, float x2, float y2, int z,
                       uint64_t colour);
// A textured rectangle; texels are multiplied by colour (0x80 per channel is neutral).
void gsKit_prim_sprite_texture(GSGLOBAL* gsGlobal, const GSTEXTURE* texture, float x1,
                               float y1, float u1, float v1, float x2, float y2, float u2,
                               float v2, int z, uint64_t colour);
unsigned gsKit_texture_size(int width, int height, int psm);
unsigned gsKit_vram_alloc(GSGLOBAL* gsGlobal, unsigned size, int kind);
void gsKit_vram_clear(GSGLOBAL* gsGlobal);
void gsKit_texture_upload(GSGLOBAL* gsGlobal, GSTEXTURE* texture);
// Waits for the vertical blank and flips the display buffers.
void gsKit_sync_flip(GSGLOBAL* gsGlobal);
// Executes the drawing queued since the last execution.
void gsKit_queue_exec(GSGLOBAL* gsGlobal);

// The kernel's set-video-mode call.
void SetGsCrt(short interlace, short mode, short ffmd);
// The display position registers of the two read circuits (start, magnification,
// width and height fields as the registers hold them).
void GS_SET_DISPLAY1(int dx, int dy, int magh, int magv, int dw, int dh);
void GS_SET_DISPLAY2(int dx, int dy, int magh, int magv, int dw, int dh);

// Colour in the register layout: red bits 0-7, green 8-15, blue 16-23, alpha 24-31.
constexpr uint64_t GS_SETREG_RGBAQ(uint64_t r, uint64_t g, uint64_t b, uint64_t a, uint64_t q) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24) |
         ((q & 0xFFFFFFFF) << 32);
}
