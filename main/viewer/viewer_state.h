// The picture viewer's records: its settings (copied from and back into Settings), the
// picture on show, and the requests a picture view leaves.
#pragma once

#include "main/config/settings.h"
#include "main/platform/gskit.h"

constexpr int kTransitionOff = 1;
constexpr int kTransitionZoom = 2;
constexpr int kTransitionFade = 3;
constexpr int kTransitionZoomFade = 4;

struct ViewerSettings {
  int slideSeconds = 5;
  int transition = kTransitionOff;
  bool fullScreen = false;
};

enum ViewRequest { kViewNone = 0, kViewNext = 1, kViewPrevious = 2, kViewLeave = 3 };

struct PictureState {
  char path[kPathSize] = "";
  int width = 0;  // the picture's size in pixels, after rotation
  int height = 0;
  float aspect = 1.0f;
  GSTEXTURE texture = {0, 0, GS_PSM_CT24, GS_FILTER_LINEAR, nullptr, GSKIT_ALLOC_ERROR};
  bool loaded = false;
  int rotation = 0;  // quarter turns clockwise
  float zoom = 1.0f;
  float panX = 0.0f;
  float panY = 0.0f;
  int brightness = 100;
  int countdown = 0;
  bool slideShowOn = false;
  int request = kViewNone;
};

struct ViewerContext {
  ViewerSettings settings;
  PictureState picture;
};

// The transition's UI name ("Off", "Zoom", "Fade", "Zoom+Fade").
const char* TransitionName(int transition);
ViewerSettings ViewerSettingsFrom(const Settings& s);
void StoreViewerSettings(const ViewerSettings& v, Settings& s);
