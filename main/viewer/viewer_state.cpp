/*
 * Copies the viewer's settings out of Settings and back, bringing out-of-range values into range
 * on the way in, so storing them also writes the corrected values.
 */
#include "main/viewer/viewer_state.h"

#include "main/display/ui_strings.h"

const char* TransitionName(int transition) {
  switch (transition) {
    case kTransitionZoom: return UiString(295);
    case kTransitionFade: return UiString(296);
    case kTransitionZoomFade: return UiString(297);
    default: return UiString(90);  // "Off"
  }
}

ViewerSettings ViewerSettingsFrom(const Settings& s) {
  ViewerSettings v;
  // Kept within 1 to 3600 seconds: 0 becomes 1, 5000 becomes 3600.
  v.slideSeconds = s.JpgView_Timer < 1 ? 1 : s.JpgView_Timer > 3600 ? 3600 : s.JpgView_Timer;
  // An unknown number such as 0 or 5 becomes Zoom, not Off.
  v.transition = s.JpgView_Trans >= kTransitionOff && s.JpgView_Trans <= kTransitionZoomFade ? s.JpgView_Trans
                                                                                                : kTransitionZoom;
  v.fullScreen = s.JpgView_Full != 0;
  return v;
}

void StoreViewerSettings(const ViewerSettings& v, Settings& s) {
  s.JpgView_Timer = v.slideSeconds;
  s.JpgView_Trans = v.transition;
  s.JpgView_Full = v.fullScreen ? 1 : 0;
}
