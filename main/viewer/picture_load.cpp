/*
 * Turns a JPEG file into a texture in video memory, either one large picture or a small thumbnail.
 * For a picture, LoadPicture reads the file, ScalePicture decodes, crops, resizes and turns it,
 * and UploadInto hands the pixels to gsKit; LoadThumbnail follows a shorter path without crop or
 * turn. Both write into the area given by ViewerPictureArea, so a picture and the thumbnails
 * overwrite each other there. The pixel buffers in main memory are freed once the upload call is
 * done.
 */
#include "main/viewer/picture_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main/display/display_file.h"
#include "main/display/jpeg_decode.h"
#include "main/display/picture_file.h"
#include "main/display/resample.h"
#include "main/display/screen.h"
#include "main/display/skin.h"
#include "main/viewer/picture_geometry.h"
#include "main/viewer/rotate_picture.h"

namespace {

// Drops the last columns of a decoded picture (rows are re-packed).
uint8_t* CropWidth(const RgbPicture& picture, int width) {
  // The row sizes of both widths are needed because a row can be longer than its pixels: only
  // width * 3 bytes are copied, but each side advances by its own row size.
  const int inRow = RgbRowBytes(picture.width), outRow = RgbRowBytes(width);
  uint8_t* out = AllocImage(static_cast<unsigned long long>(outRow) * static_cast<unsigned long long>(picture.height));
  if (out == nullptr) return nullptr;
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(out + static_cast<size_t>(y) * outRow, picture.pixels + static_cast<size_t>(y) * inRow,
                static_cast<size_t>(width) * 3);
  return out;
}

// One resize step at a time: the width first (height kept), then the height, since one
// resize cannot enlarge one axis while shrinking the other.
uint8_t* ResizeInTwoPasses(uint8_t* pixels, int width, int height, int toWidth, int toHeight) {
  // The result is a new buffer and the caller still owns pixels; only the intermediate image,
  // toWidth by the old height, is freed here.
  uint8_t* wide = ResampleImage(pixels, width, height, toWidth, height);
  if (wide == nullptr) return nullptr;
  uint8_t* done = ResampleImage(wide, toWidth, height, toWidth, toHeight);
  FreeImage(wide);
  return done;
}

void UploadInto(GSTEXTURE& texture, unsigned vram, uint8_t* pixels, int width, int height) {
  texture.Width = width;
  texture.Height = height;
  texture.PSM = GS_PSM_CT24;
  texture.Filter = GS_FILTER_LINEAR;
  texture.Vram = vram;
  texture.Mem = pixels;
  gsKit_texture_upload(gsGlobal, &texture);
  // The caller frees the pixels right after the upload, so the texture must not keep pointing at
  // them; drawing uses Vram.
  texture.Mem = nullptr;
}

}  // namespace

bool ScalePicture(const uint8_t* data, int size, int rotation, bool fullScreen, ScaledPicture* out) {
  *out = ScaledPicture{};
  int ownWidth = 0, ownHeight = 0;
  if (JpegPictureSize(data, static_cast<size_t>(size), &ownWidth, &ownHeight) < 0) return false;
  const int width = ownWidth & ~3, height = ownHeight;  // the last 1 to 3 columns are dropped
  // A picture 1 to 3 pixels wide is cut to width 0 by the mask and refused here.
  if (width <= 0 || height <= 0) return false;
  const TextureSize texture = PictureTextureSize(width, height, fullScreen);
  RgbPicture decoded;
  if (DecodeJpeg(data, static_cast<size_t>(size), texture.width, texture.height, &decoded) < 0) return false;
  // The same columns dropped at the reduced size.
  const int decodedWidth = width == ownWidth ? decoded.width
                                             : static_cast<int>(static_cast<long long>(decoded.width) * width / ownWidth);
  uint8_t* source = decoded.pixels;
  // The cut shrinks in proportion to the decoder's reduction: 1023 columns cut to 1020 and decoded
  // at 512 leave 512 * 1020 / 1023 = 510.
  if (decodedWidth != decoded.width) {
    source = decodedWidth > 0 ? CropWidth(decoded, decodedWidth) : nullptr;
    FreeImage(decoded.pixels);
  }
  uint8_t* scaled = source == nullptr ? nullptr
                                      : ResizeInTwoPasses(source, decodedWidth, decoded.height, texture.width, texture.height);
  FreeImage(source);
  if (scaled == nullptr) return false;
  out->pixels = scaled;
  out->textureWidth = texture.width;
  out->textureHeight = texture.height;
  out->width = width;
  out->height = height;
  // Only quarter turns move pixels and swap the sizes. A half turn keeps the texture as it is, and
  // DrawPicture shows it by swapping texture coordinates.
  if (rotation == 1 || rotation == 3) {
    uint8_t* turned = RotatePicture(scaled, texture.width, texture.height, rotation);
    FreeImage(scaled);
    // Stored before the null test: scaled is already freed, and the caller frees out->pixels even
    // after a failure.
    out->pixels = turned;
    if (turned == nullptr) return false;
    out->textureWidth = texture.height;
    out->textureHeight = texture.width;
    out->width = height;
    out->height = width;
  }
  return true;
}

bool LoadPicture(ViewerContext& v, const char* path) {
  PictureState& p = v.picture;
  std::snprintf(p.path, sizeof p.path, "%s", path);
  // Cleared first, so that after a failed load DrawPicture leaves the picture out instead of
  // drawing the old texture with new data.
  p.loaded = false;
  char resolved[kPathSize];
  int size = 0;
  uint8_t* data = ReadPictureFile(path, resolved, &size);
  ScaledPicture scaled;
  const unsigned area = ViewerPictureArea();
  if (data != nullptr && area != GSKIT_ALLOC_ERROR &&
      ScalePicture(data, size, p.rotation, v.settings.fullScreen, &scaled)) {
    p.width = scaled.width;
    p.height = scaled.height;
    p.aspect = DisplayAspect(p.width, p.height, TvModeInForce());
    UploadInto(p.texture, area, scaled.pixels, scaled.textureWidth, scaled.textureHeight);
    p.loaded = true;
  }
  FreeImage(scaled.pixels);
  std::free(data);
  // Runs on failure too, so the device is released whichever step went wrong.
  ReleaseDeviceAfterPicture(path);
  return p.loaded;
}

uint8_t* ScaleThumbnail(const uint8_t* data, int size) {
  RgbPicture decoded;
  if (DecodeJpeg(data, static_cast<size_t>(size), kThumbnailWidth, kThumbnailHeight, &decoded) < 0) return nullptr;
  // Both axes are forced to the thumbnail size, so the picture's proportions are not kept.
  uint8_t* scaled = ResampleImage(decoded.pixels, decoded.width, decoded.height, kThumbnailWidth, kThumbnailHeight);
  FreeImage(decoded.pixels);
  return scaled;
}

GSTEXTURE ThumbnailTexture(int slot) {
  const unsigned area = ViewerPictureArea();
  GSTEXTURE t = {kThumbnailWidth, kThumbnailHeight, GS_PSM_CT24, GS_FILTER_LINEAR, nullptr, GSKIT_ALLOC_ERROR};
  // Slots lie back to back, 64 * 32 * 3 = 6144 bytes each, so slot 2 starts 12288 bytes into the
  // area. A slot out of range keeps GSKIT_ALLOC_ERROR, which LoadThumbnail tests before it reads
  // the file.
  if (area != GSKIT_ALLOC_ERROR && slot >= 0 && slot < kThumbnailSlots) t.Vram = area + static_cast<unsigned>(slot) * kThumbnailBytes;
  return t;
}

bool LoadThumbnail(const char* path, int slot) {
  GSTEXTURE texture = ThumbnailTexture(slot);
  if (texture.Vram == GSKIT_ALLOC_ERROR) return false;
  char resolved[kPathSize];
  int size = 0;
  uint8_t* data = ReadPictureFile(path, resolved, &size);
  uint8_t* scaled = data == nullptr ? nullptr : ScaleThumbnail(data, size);
  if (scaled != nullptr) UploadInto(texture, texture.Vram, scaled, kThumbnailWidth, kThumbnailHeight);
  FreeImage(scaled);
  std::free(data);
  ReleaseDeviceAfterPicture(path);
  return scaled != nullptr;
}
