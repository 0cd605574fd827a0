// The transitions, step by step, as worked out from their rules: Zoom lowers the zoom
// from 3 by 0.02 a step, Fade raises the brightness by 1 a step; out is the mirror.
#include "main/viewer/picture_view.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureViewTest, TransitionSteps) {
  const struct {
    int transition, step;
    bool in;
    float zoom;
    int brightness;
  } cases[] = {
      {kTransitionOff, 1, true, 1.0f, 100},       {kTransitionZoom, 1, true, 2.98f, 100},
      {kTransitionZoom, 100, true, 1.0f, 100},    {kTransitionZoom, 50, false, 2.0f, 100},
      {kTransitionZoom, 100, false, 3.0f, 100},   {kTransitionFade, 1, true, 1.0f, 1},
      {kTransitionFade, 100, true, 1.0f, 100},    {kTransitionFade, 100, false, 1.0f, 0},
      {kTransitionZoomFade, 50, true, 2.0f, 50},  {kTransitionZoomFade, 25, false, 1.5f, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.transition << " step " << c.step << (c.in ? " in" : " out"));
    const TransitionFrame frame = TransitionStep(c.transition, c.step, c.in);
    EXPECT_NEAR(frame.zoom, c.zoom, 1e-4);
    EXPECT_EQ(frame.brightness, c.brightness);
  }
  EXPECT_FLOAT_EQ(ZoomBackStep(1.03f), 1.0f);  // never below 1
  EXPECT_NEAR(ZoomBackStep(2.0f), 1.95f, 1e-6);
}

}  // namespace
