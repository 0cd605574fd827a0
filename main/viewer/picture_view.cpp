#include "main/viewer/picture_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "main/display/screen.h"
#include "main/display/screen_pause.h"
#include "main/display/screen_template.h"
#include "main/display/skin.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/startup/input.h"
#include "main/startup/timer.h"
#include "main/viewer/picture_geometry.h"
#include "main/viewer/picture_load.h"

namespace {

// Tied to the 0.02 zoom step in TransitionStep: 100 * 0.02 covers the way between 1 and 3, and the
// step number doubles as a brightness in percent.
constexpr int kTransitionSteps = 100;
// 35 steps of 0.05 cover 1.75, enough to come back from 2.75; ZoomBackToOne sets exactly 1
// afterwards for anything larger.
constexpr int kZoomBackSteps = 35;
constexpr float kMaxZoom = 3.0f;
constexpr float kPanLimit = 0.95f;
constexpr int kMaxSlideSeconds = 3600;
constexpr int kTickMillis = 1000;

const char* FileName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  // A file directly under a device has no slash, so "mc0:a.jpg" is cut at the colon and gives
  // "a.jpg".
  if (slash == nullptr) slash = std::strchr(path, ':');
  return slash == nullptr ? path : slash + 1;
}

ScreenRect PictureArea(const ViewerSettings& s) {
  if (s.fullScreen) return {0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
  return {16, static_cast<float>(frameTopY), static_cast<float>(screenWidth - 16), static_cast<float>(frameBottomY)};
}

void FrameTexts(const ViewerContext& v, char* message, size_t messageSize, char* hint, size_t hintSize) {
  const PictureState& p = v.picture;
  std::snprintf(message, messageSize, "%s  %s: %s  %s: %d*%d ", UiString(289), UiString(290), FileName(p.path),
                UiString(291), p.width, p.height);
  int used = std::snprintf(hint, hintSize, "Select: %s  ", UiString(292));
  // snprintf returns the length the full text would have had. Once that reaches hintSize, hintSize
  // - used would be zero or wrap to a huge size, so the rest is left out.
  if (used < 0 || static_cast<size_t>(used) >= hintSize) return;
  // From a minute up the time is split: 125 shows as 2 m 5 sec.
  if (p.countdown > 59)
    used += std::snprintf(hint + used, hintSize - used, "%s: %d m %d sec  %s: ", UiString(293), p.countdown / 60,
                          p.countdown % 60, UiString(294));
  else
    used += std::snprintf(hint + used, hintSize - used, "%s: %d sec  %s: ", UiString(293), p.countdown, UiString(294));
  if (used > 0 && static_cast<size_t>(used) < hintSize)
    std::snprintf(hint + used, hintSize - used, "%s", TransitionName(v.settings.transition));
}

// Draws the picture twice (both display buffers) so the view holds still afterwards.
void DrawBoth(ViewerContext& v) {
  DrawPicture(v);
  DrawPicture(v);
}

void ZoomBackToOne(ViewerContext& v) {
  // At zoom 1 there is nothing to animate, and the 35 frames are skipped.
  if (v.picture.zoom == 1.0f) return;
  for (int i = 0; i < kZoomBackSteps; ++i) {
    v.picture.zoom = ZoomBackStep(v.picture.zoom);
    DrawPicture(v);
  }
  v.picture.zoom = 1.0f;
}

// Overwrites zoom and brightness at each step and leaves them at the last one, so ShowPicture sets
// both again after the entrance. With transitions off, the entrance is a single frame and the exit
// draws nothing.
void RunTransition(ViewerContext& v, bool in) {
  if (v.settings.transition == kTransitionOff) {
    if (in) DrawPicture(v);
    return;
  }
  for (int step = 1; step <= kTransitionSteps; ++step) {
    const TransitionFrame frame = TransitionStep(v.settings.transition, step, in);
    v.picture.zoom = frame.zoom;
    v.picture.brightness = frame.brightness;
    DrawPicture(v);
  }
}

void Reload(ViewerContext& v) {
  // LoadPicture prints its argument into picture.path; passing that same buffer would make
  // snprintf's source and destination overlap, which is undefined.
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s", v.picture.path);
  LoadPicture(v, path);
}

// The step grows with the stick's deflection: an amount of 32 gives perStep itself, 64 gives twice
// that.
float StickStep(float perStep) { return perStep * static_cast<float>(stickAmount) / 32.0f; }

// One press in the view; true when the view ends (its request is set).
bool HandleViewPress(ViewerContext& v, uint32_t pressed, int64_t* tickStart) {
  // The else-if chain acts on one input per call, the sticks before the buttons. Zooming or
  // panning also stops the slide show, so the picture being examined is not replaced.
  PictureState& p = v.picture;
  ViewerSettings& s = v.settings;
  if (pressed & kRightStickUp) {
    if (p.zoom < 2.75f) p.zoom = std::min(kMaxZoom, p.zoom + StickStep(0.01f));
    p.slideShowOn = false;
  } else if (pressed & kRightStickDown) {
    if (p.zoom > 1.0f) p.zoom = std::max(1.0f, p.zoom - StickStep(0.01f));
    p.slideShowOn = false;
  } else if (pressed & kLeftStickRight) {
    // Dividing by the zoom makes panning finer the closer the view is: a step of 0.05 becomes
    // 0.025 at zoom 2.
    if (p.panX < kPanLimit) p.panX = std::min(kPanLimit, p.panX + StickStep(0.05f) / p.zoom);
    p.slideShowOn = false;
  } else if (pressed & kLeftStickLeft) {
    if (p.panX > -kPanLimit) p.panX = std::max(-kPanLimit, p.panX - StickStep(0.05f) / p.zoom);
    p.slideShowOn = false;
  } else if (pressed & kLeftStickDown) {
    if (p.panY < kPanLimit) p.panY = std::min(kPanLimit, p.panY + StickStep(0.05f) / p.zoom);
    p.slideShowOn = false;
  } else if (pressed & kLeftStickUp) {
    if (p.panY > -kPanLimit) p.panY = std::max(-kPanLimit, p.panY - StickStep(0.05f) / p.zoom);
    p.slideShowOn = false;
  } else if (pressed & kButtonRight) {
    p.request = kViewNext;
    return true;
  } else if (pressed & kButtonLeft) {
    p.request = kViewPrevious;
    return true;
  } else if (pressed & (kButtonUp | kButtonDown)) {
    ZoomBackToOne(v);
    // Adding 3 modulo 4 is one turn back without going negative: 0 becomes 3. Up turns clockwise,
    // Down the other way.
    p.rotation = (p.rotation + ((pressed & kButtonUp) ? 1 : 3)) % 4;
    Reload(v);
    PauseMillis(500);
    p.countdown = s.slideSeconds;
  } else if (pressed & kButtonR1) {
    s.slideSeconds = std::min(kMaxSlideSeconds, s.slideSeconds + 1);
    PauseMillis(100);
    // The running countdown moves along with the setting, so the change already counts for the
    // picture on screen.
    p.countdown = std::min(kMaxSlideSeconds, p.countdown + 1);
  } else if (pressed & kButtonL1) {
    s.slideSeconds = std::max(1, s.slideSeconds - 1);
    PauseMillis(100);
    p.countdown = std::max(1, p.countdown - 1);
  } else if (pressed & (kButtonR2 | kButtonL2)) {
    // Cycles through 1 to 4 in both directions: R2 takes 4 to (3 + 1) % 4 + 1 = 1, and L2 takes 1
    // to (0 + 3) % 4 + 1 = 4.
    s.transition = (s.transition - 1 + ((pressed & kButtonR2) ? 1 : 3)) % 4 + 1;
    PauseMillis(500);
  } else if (pressed & kButtonTriangle) {
    p.request = kViewLeave;
    return true;
  } else if (pressed & kButtonStart) {
    ZoomBackToOne(v);
    p.slideShowOn = !p.slideShowOn;
    PauseMillis(500);
    p.countdown = s.slideSeconds;
  } else if (pressed & kButtonSelect) {
    CommandList();
    // The help box was drawn into both buffers, so both need the picture again. The tick then
    // restarts, which keeps the time spent reading the help out of the countdown.
    DrawBoth(v);
    PauseMillis(500);
    *tickStart = TimerNow();
  } else if (pressed & OkButton()) {
    ZoomBackToOne(v);
    s.fullScreen = !s.fullScreen;
    // The skin and icons come back before Reload, so the frame drawn around the picture has them
    // again.
    if (!s.fullScreen) RestoreAfterFullScreen();
    Reload(v);
    PauseMillis(500);
  }
  return false;
}

}  // namespace

TransitionFrame TransitionStep(int transition, int step, bool in) {
  const bool zooms = transition == kTransitionZoom || transition == kTransitionZoomFade;
  const bool fades = transition == kTransitionFade || transition == kTransitionZoomFade;
  TransitionFrame frame{1.0f, 100};
  // Step 25 zooms in at 3 - 0.5 = 2.5 and out at 1 + 0.5 = 1.5; the limits catch rounding at the
  // ends.
  if (zooms) frame.zoom = in ? std::max(1.0f, kMaxZoom - 0.02f * step) : std::min(kMaxZoom, 1.0f + 0.02f * step);
  if (fades) frame.brightness = in ? step : kTransitionSteps - step;
  return frame;
}

float ZoomBackStep(float zoom) { return std::max(1.0f, zoom - 0.05f); }

void DrawPicture(ViewerContext& v) {
  PictureState& p = v.picture;
  const ScreenRect area = PictureArea(v.settings);
  ClearScreen(GuiColour(1));
  FillRect(GuiColour(8), static_cast<int>(area.x1), static_cast<int>(area.y1), static_cast<int>(area.x2),
           static_cast<int>(area.y2));
  if (p.loaded) {
    // At zoom 1 the whole texture is visible, and clearing the pan makes the next zoom start from
    // the centre.
    if (p.zoom <= 1.0f) p.panX = p.panY = 0.0f;
    const ScreenRect fit = FitPicture(area, p.aspect);
    const TextureSpan u = TextureWindow(p.texture.Width, p.zoom, p.panX);
    const TextureSpan t = TextureWindow(p.texture.Height, p.zoom, p.panY);
    // Scales percent so that 100 comes to about 0x80, the level at which the GS leaves texture
    // colours unchanged.
    const uint64_t level = static_cast<uint64_t>(static_cast<float>(p.brightness) * 1.28f);
    const uint64_t colour = GS_SETREG_RGBAQ(level, level, level, 0x80, 0);
    // Swapping start and end on both axes mirrors the picture twice, which is a half turn without
    // touching its pixels.
    const bool halfTurn = p.rotation == 2;
    gsKit_prim_sprite_texture(gsGlobal, &p.texture, fit.x1, fit.y1, halfTurn ? u.end : u.start,
                              halfTurn ? t.end : t.start, fit.x2, fit.y2, halfTurn ? u.start : u.end,
                              halfTurn ? t.start : t.end, 0, colour);
  }
  if (!v.settings.fullScreen) {
    char message[kPathSize + 64], hint[160];
    FrameTexts(v, message, sizeof message, hint, sizeof hint);
    DrawScreenTemplate(message, hint);
  }
  PresentScreen();
}

bool ShowPicture(ViewerContext& v, const char* path) {
  PictureState& p = v.picture;
  // Cleared before loading, so a failed load cannot hand the caller the previous picture's
  // request.
  p.request = kViewNone;
  if (!LoadPicture(v, path)) return false;
  p.zoom = kMaxZoom;
  p.panX = p.panY = 0.0f;
  p.brightness = 0;
  RunTransition(v, true);
  p.brightness = 100;
  p.countdown = v.settings.slideSeconds;
  p.panX = p.panY = 0.0f;
  p.zoom = 1.0f;
  DrawPicture(v);
  PictureView(v);
  RunTransition(v, false);
  return true;
}

void PictureView(ViewerContext& v) {
  PictureState& p = v.picture;
  int64_t tickStart = TimerNow();
  for (int redraw = 2;;) {
    if (TimerNow() - tickStart >= kTickMillis) {
      tickStart += kTickMillis;
      if (p.slideShowOn) {
        if (--p.countdown <= 0) {
          p.request = kViewNext;
          return;
        }
      } else {
        p.countdown = v.settings.slideSeconds;
      }
      redraw = 2;
    }
    if (ReadInput() != 0 && newPress != 0) {
      if (HandleViewPress(v, newPress, &tickStart)) return;
      redraw = 2;
    }
    if (redraw > 0) {
      DrawPicture(v);
      --redraw;
    } else {
      PresentScreen();
    }
  }
}

void CommandList() {
  const int lines[] = {280, 281, 282, 283, 284, 285, 286};
  int longest = 0;
  for (int line : lines) longest = std::max(longest, static_cast<int>(std::strlen(UiString(line))));
  longest = std::max(longest, static_cast<int>(std::strlen(UiString(287))) + 3);
  longest = std::max(longest, static_cast<int>(std::strlen(UiString(288))) + 3);
  const int cx = screenWidth / 2, cy = screenHeight / 2;
  char fullScreen[96], leave[96];
  std::snprintf(fullScreen, sizeof fullScreen, swapKeys ? "\xFF" "1: %s" : "\xFF" "0: %s", UiString(287));
  std::snprintf(leave, sizeof leave, "\xFF" "3: %s", UiString(288));
  for (int pass = 0;; ++pass) {
    if (pass < 2) {
      FillPopup(GuiColour(1), cx - (4 * longest + 20), cy - 80, cx + (4 * longest + 16), cy + 80);
      DrawFrame(cx - (4 * longest + 20), cy - 80, cx + (4 * longest + 16), cy + 80, GuiColour(2));
      const int x = cx - 4 * longest;
      for (int i = 0; i < 6; ++i) PrintText(UiString(lines[i]), x, cy - 72 + 16 * i, GuiColour(4), true);
      PrintText(UiString(286), x, cy + 24, GuiColour(4), true);
      PrintText(fullScreen, x, cy + 40, GuiColour(4), true);
      PrintText(leave, x, cy + 56, GuiColour(4), true);
    }
    PresentScreen();
    if (pass >= 2 && ReadInput() != 0 && newPress != 0) return;
  }
}

void RestoreAfterFullScreen() {
  LoadSkinPicture(kSkinCurrent);
  UploadViewerIcons();
}
