// The picture viewer's sizes and placements: the texture a picture is scaled into, the
// display aspect, the fitted rectangle and the part of the texture a zoom shows.
#pragma once

struct TextureSize {
  int width;
  int height;
};

// 640 x 512, or 928 x 696 in full-screen mode; swapped for a picture that is not wider
// than it is tall.
TextureSize PictureTextureSize(int pictureWidth, int pictureHeight, bool fullScreen);

// width / height plus 0.0952381 on NTSC, minus 0.083333336 on PAL.
float DisplayAspect(int pictureWidth, int pictureHeight, int tvMode);

struct ScreenRect {
  float x1, y1, x2, y2;
};
// The rectangle of the area the picture fills at that aspect, centred.
ScreenRect FitPicture(ScreenRect area, float aspect);

struct TextureSpan {
  float start, end;
};
// The part of a texture axis of size textureSize shown at zoom (1 to 3) with pan (-0.95
// to 0.95): m = T (zoom - 1) / 4; start = max(0, m + pan m); end = min(T, T - (2m - start)).
TextureSpan TextureWindow(int textureSize, float zoom, float pan);
