// Loading a picture for the viewer: decode (reduced by libjpeg where the texture is
// smaller), scale to the texture size, turn, and upload; and the 64 x 32 thumbnails.
#pragma once

#include <cstdint>

#include "main/viewer/viewer_state.h"

// The picture scaled and turned as the view shows it (24-bit rows, FreeImage it), and
// its size and aspect; false when it cannot be shown.
struct ScaledPicture {
  uint8_t* pixels = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  int width = 0;  // the picture's own size (width cut to a multiple of 4), after turning
  int height = 0;
};
bool ScalePicture(const uint8_t* data, int size, int rotation, bool fullScreen, ScaledPicture* out);

// Reads, scales and uploads the picture at path into the viewer's picture area and
// records its size and aspect in the picture state; releases the disc or partition.
bool LoadPicture(ViewerContext& v, const char* path);

constexpr int kThumbnailWidth = 64;
constexpr int kThumbnailHeight = 32;
constexpr unsigned kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 3;
constexpr int kThumbnailSlots = static_cast<int>(928u * 696u * 3u / kThumbnailBytes);

// The picture squeezed to 64 x 32 (FreeImage it), or null.
uint8_t* ScaleThumbnail(const uint8_t* data, int size);
// Loads the thumbnail of path into texture slot `slot` of the picture area.
bool LoadThumbnail(const char* path, int slot);
// The texture of a thumbnail slot.
GSTEXTURE ThumbnailTexture(int slot);
