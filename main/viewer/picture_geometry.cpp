/*
 * Computes the numbers that take a picture to a texture and the texture to the screen. The texture
 * size is chosen first; fitting then places the rectangle on screen, while the zoom window
 * separately selects what part of each texture axis fills it.
 */
#include "main/viewer/picture_geometry.h"

#include <algorithm>

#include "main/display/screen.h"

TextureSize PictureTextureSize(int pictureWidth, int pictureHeight, bool fullScreen) {
  const TextureSize wide = fullScreen ? TextureSize{928, 696} : TextureSize{640, 512};
  if (pictureWidth > pictureHeight) return wide;
  return {wide.height, wide.width};
}

float DisplayAspect(int pictureWidth, int pictureHeight, int tvMode) {
  const float aspect = static_cast<float>(pictureWidth) / static_cast<float>(pictureHeight);
  return tvMode == kTvModePal ? aspect - 0.083333336f : aspect + 0.0952381f;
}

ScreenRect FitPicture(ScreenRect area, float aspect) {
  const float width = area.x2 - area.x1, height = area.y2 - area.y1;
  // Only the axis with room to spare gets a margin; the other difference is zero or negative.
  const float marginX = std::max(0.0f, (width - height * aspect) / 2);
  const float marginY = std::max(0.0f, (height - width / aspect) / 2);
  return {area.x1 + marginX, area.y1 + marginY, area.x2 - marginX, area.y2 - marginY};
}

TextureSpan TextureWindow(int textureSize, float zoom, float pan) {
  const float t = static_cast<float>(textureSize);
  if (zoom <= 1.0f) return {0.0f, t};
  // At size 640 and zoom 2, m = 80 + 80 = 160, so pan 0 shows 160 to 480.
  const float m = t * 0.125f - (1.5f - zoom) * t * 0.25f;
  const float start = std::max(0.0f, m + pan * m);
  return {start, std::min(t, t - (2 * m - start))};
}
