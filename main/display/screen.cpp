/*
 * Holds the video mode in force and derives the layout, the gsKit fields and the display registers
 * from it, then offers the fills and frames that other screens draw with. InitScreen must come
 * first, because it creates the gsGlobal that drawing uses. Later changes of the settings take
 * effect through ApplyScreenSettings, which compares them with the mode in force. Drawing only
 * queues work; PresentScreen runs the queue and uses two flags to decide whether to wait first.
 */
#include "main/display/screen.h"

#include "main/config/settings.h"
#include "main/display/skin.h"
#include "main/platform/gskit.h"
#include "main/startup/startup.h"
#include "main/startup/timer.h"

int screenWidth = 640;
int screenHeight = 448;
int listBottomY = listTopY + 352;
int frameBottomY = listTopY + 352 + 4;
int helpLineY = listTopY + 352 + 9;
GSGLOBAL* gsGlobal = nullptr;

namespace {

constexpr unsigned kPersistentQueueSize = 0x180000;
constexpr unsigned kOneshotQueueSize = 0x40000;
constexpr int kPacingMillis = 5;
// Upper limit for the wait in PresentScreen, which therefore ends even if the clock does not
// advance.
constexpr int kPacingReads = 10001;

// These two follow the settings only when InitScreen or ApplyScreenSettings runs, so they can
// differ from CurrentSettings in between.
int tvModeInForce = kTvModeNtsc;
bool interlaceInForce = true;
uint64_t brightnessColour = GS_SETREG_RGBAQ(0x80, 0x80, 0x80, 0x80, 0);
uint64_t lastPresent = 0;
bool frameHasGlyphs = false;
bool previousFrameHadGlyphs = false;

int HardwareMode(int tvMode) { return tvMode == kTvModePal ? kHardwareModePal : kHardwareModeNtsc; }

// Leaves frameBottomY and helpLineY to the caller, since start-up and a later mode change place
// them differently.
void SetGeometry(int tvMode) {
  screenWidth = 640;
  screenHeight = tvMode == kTvModePal ? 512 : 448;
  listBottomY = listTopY + (tvMode == kTvModePal ? 416 : 352);
}

// Without interlace only half the lines exist, 224 for NTSC and 256 for PAL, while the layout
// keeps counting in full screenHeight.
int DisplayHeight() { return interlaceInForce ? screenHeight : screenHeight / 2; }

void WriteDisplayPosition() {
  const Settings& s = CurrentSettings();
  // The width is given in units of a quarter pixel, so 640 pixels become 4 * 640 - 1 = 2559. Both
  // display circuits get the same values.
  GS_SET_DISPLAY1(s.Screen_X, s.Screen_Y, 3, 0, 4 * screenWidth - 1, DisplayHeight() - 1);
  GS_SET_DISPLAY2(s.Screen_X, s.Screen_Y, 3, 0, 4 * screenWidth - 1, DisplayHeight() - 1);
}

void SetVideoFields() {
  const Settings& s = CurrentSettings();
  gsGlobal->Mode = HardwareMode(tvModeInForce);
  gsGlobal->Width = screenWidth;
  gsGlobal->Interlace = interlaceInForce ? GS_INTERLACED : GS_NONINTERLACED;
  gsGlobal->Field = interlaceInForce ? GS_FIELD : GS_FRAME;
  gsGlobal->Height = DisplayHeight();
  gsGlobal->StartX = s.Screen_X;
  gsGlobal->StartY = s.Screen_Y;
}

// Without interlace a rectangle starting on an odd line is moved up one line.
void AlignRect(int& y1, int& y2) {
  // Both edges move together, so the height is kept: 21 to 41 becomes 20 to 40.
  if (!interlaceInForce && (y1 & 1)) {
    --y1;
    --y2;
  }
}

}  // namespace

uint64_t GuiColour(int number) {
  if (number < 1 || number > kGuiColourCount) return 0;
  return CurrentSettings().GUI_Col[number - 1];
}

void InitScreen(int hardwareMode) {
  tvModeInForce = hardwareMode == kHardwareModePal ? kTvModePal : kTvModeNtsc;
  interlaceInForce = CurrentSettings().Screen_Interlace != 0;
  SetGeometry(tvModeInForce);
  frameBottomY = listBottomY + 4;
  helpLineY = listBottomY + 9;
  gsGlobal = gsKit_init_global_custom(kPersistentQueueSize, kOneshotQueueSize);
  // The fields must be filled in before gsKit_init_screen, which sets up the display from them.
  SetVideoFields();
  gsGlobal->PSM = GS_PSM_CT24;
  gsGlobal->DoubleBuffering = GS_SETTING_ON;
  gsGlobal->ZBuffering = GS_SETTING_OFF;
  gsKit_init_screen(gsGlobal);
  gsKit_mode_switch(gsGlobal, GS_ONESHOT);
  gsKit_vram_clear(gsGlobal);
  // Clearing video memory also wipes uploaded textures, so the skin must not be taken as still
  // present.
  ForgetSkinTextures();
  WriteDisplayPosition();
  frameHasGlyphs = previousFrameHadGlyphs = false;
  lastPresent = TimerNow();
}

// The layout and offsets are updated even before gsGlobal exists; only the hardware part is
// skipped then. With adjustOffsets the user's screen position is moved to suit the new mode.
void ApplyScreenSettings(bool adjustOffsets) {
  Settings& s = CurrentSettings();
  bool changed = false;
  const int wanted = DecideTvMode(s.TV_mode);  // the setting, else the console's region
  if (wanted != tvModeInForce) {
    tvModeInForce = wanted;
    SetGeometry(wanted);
    frameBottomY = listBottomY + 3;
    helpLineY = listBottomY + 8;
    if (adjustOffsets) {
      const int sign = wanted == kTvModePal ? 1 : -1;
      // From NTSC to PAL with interlace, (632, 50) becomes (652, 72), and the way back subtracts
      // the same amounts.
      s.Screen_X += sign * 20;
      s.Screen_Y += sign * (s.Screen_Interlace ? 22 : 11);
    }
    changed = true;
  }
  const bool interlace = s.Screen_Interlace != 0;
  if (interlace != interlaceInForce) {
    interlaceInForce = interlace;
    // The two formulas undo each other for even values: 50 gives 26 and 26 gives 50. An odd 51
    // also gives 26 and so comes back as 50.
    if (adjustOffsets) s.Screen_Y = interlace ? 2 * s.Screen_Y - 2 : s.Screen_Y / 2 + 1;
    changed = true;
  }
  if (gsGlobal == nullptr) return;
  SetVideoFields();
  // A changed offset alone needs only the display registers, so the video mode is not set again.
  if (changed) {
    gsKit_clear(gsGlobal, GS_SETREG_RGBAQ(0, 0, 0, 0, 0));
    SetGsCrt(static_cast<short>(gsGlobal->Interlace), static_cast<short>(gsGlobal->Mode),
             static_cast<short>(gsGlobal->Field));
  }
  WriteDisplayPosition();
}

int TvModeInForce() { return tvModeInForce; }
bool InterlaceInForce() { return interlaceInForce; }

// Shows the skin instead of colour when one is loaded, as FillBackground does.
void ClearScreen(uint64_t colour) { FillBackground(colour, 0, 0, screenWidth, screenHeight); }

void PresentScreen() {
  // Waits until 5 ms have passed since the last present, but only if the frame before this one
  // held text or frames.
  if (previousFrameHadGlyphs) {
    for (int reads = 0; reads < kPacingReads; ++reads) {
      if (TimerNow() - lastPresent >= kPacingMillis) break;
    }
  }
  // The buffers are swapped before the queue runs, so this frame is drawn after the flip and not
  // into the buffer shown until then.
  gsKit_sync_flip(gsGlobal);
  gsKit_queue_exec(gsGlobal);
  lastPresent = TimerNow();
  previousFrameHadGlyphs = frameHasGlyphs;
  frameHasGlyphs = false;
}

void FillBackground(uint64_t colour, int x1, int y1, int x2, int y2) {
  const GSTEXTURE* skin = SkinTexture();
  if (skin == nullptr) {
    FillRect(colour, x1, y1, x2, y2);
    return;
  }
  AlignRect(y1, y2);
  const uint64_t modulation = BrightnessColour(CurrentSettings().SKIN_Brightness);
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  const float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
  // Texture and screen coordinates are the same, so repainting a part of the screen brings back
  // exactly that part of the skin.
  gsKit_prim_sprite_texture(gsGlobal, skin, fx1, fy1, fx1, fy1, fx2, fy2, fx2, fy2, 0,
                            modulation);
  // Puts the shared colour back to neutral, so that the skin's brightness does not stay in force.
  BrightnessColour(50);
}

void FillPopup(uint64_t colour, int x1, int y1, int x2, int y2) {
  if (CurrentSettings().Popup_Opaque)
    FillRect(colour, x1, y1, x2, y2);
  else
    FillBackground(colour, x1, y1, x2, y2);
}

void FillRect(uint64_t colour, int x1, int y1, int x2, int y2) {
  AlignRect(y1, y2);
  gsKit_prim_sprite(gsGlobal, static_cast<float>(x1), static_cast<float>(y1),
                    static_cast<float>(x2), static_cast<float>(y2), 0, colour);
}

void DrawFrame(int x1, int y1, int x2, int y2, uint64_t colour) {
  AlignRect(y1, y2);
  // The four bars lie inside the rectangle and overlap at the corners.
  const auto bar = [colour](int a, int b, int c, int d) {
    gsKit_prim_sprite(gsGlobal, static_cast<float>(a), static_cast<float>(b),
                      static_cast<float>(c), static_cast<float>(d), 0, colour);
  };
  bar(x1, y1, x2, y1 + 2);
  bar(x1, y2 - 2, x2, y2);
  bar(x1, y1, x1 + 2, y2);
  bar(x2 - 2, y1, x2, y2);
  frameHasGlyphs = true;
}

uint64_t BrightnessColour(int brightness) {
  float v = 128.0f;
  if (brightness != 50) {
    const float b = static_cast<float>(brightness);
    // Flattens the scale towards the middle: 0 gives 32, 25 gives 64 + 16 = 80 and 100 gives 256 -
    // 32 = 224.
    v = 2.56f * b + (50.0f - b) / 50.0f * 32.0f;
  }
  // Limiting before the conversion matters, since a negative float has no defined unsigned value:
  // -50 would give -64 and becomes 16.
  if (v < 16.0f) v = 16.0f;
  if (v > 240.0f) v = 240.0f;
  const uint64_t level = static_cast<uint64_t>(v);
  brightnessColour = GS_SETREG_RGBAQ(level, level, level, 0x80, 0);
  return brightnessColour;
}

uint64_t CurrentBrightnessColour() { return brightnessColour; }

void MarkFrameHasGlyphs() { frameHasGlyphs = true; }

int AlignGlyphY(int y) { return interlaceInForce ? y : (y & ~1); }
