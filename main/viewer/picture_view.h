// One picture on screen: drawing it fitted, zoomed, panned, turned and faded; the
// transitions in and out; the interactive view with its one-second tick; the help box.
#pragma once

#include "main/viewer/viewer_state.h"

struct TransitionFrame {
  float zoom;
  int brightness;
};
// Step 1 to 100 of the transition in (in true) or out.
TransitionFrame TransitionStep(int transition, int step, bool in);

// The zoom after n steps of the animated return to 1 (0.05 a step, 35 steps).
float ZoomBackStep(float zoom);

void DrawPicture(ViewerContext& v);
// Loads and shows path with its transitions and the interactive view; false when the
// picture could not be loaded (nothing was shown).
bool ShowPicture(ViewerContext& v, const char* path);
void PictureView(ViewerContext& v);
void CommandList();
// The skin and the viewer icons again, after the picture used the whole display.
void RestoreAfterFullScreen();
