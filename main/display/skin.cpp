/*
 * Loads configured pictures into video memory and hands out the textures for drawing. A load reads
 * the file, decodes it, resizes it to the screen, uploads the pixels and then frees the copies in
 * main memory. The loaded flags decide whether a skin or preview texture is handed out, while each
 * texture's Vram field records whether its memory has been taken. ForgetSkinTextures resets both,
 * so pictures and icons must be loaded again after it.
 */
#include "main/display/skin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main/config/settings.h"
#include "main/data/viewer_icons.h"
#include "main/display/display_file.h"
#include "main/display/jpeg_decode.h"
#include "main/display/picture_file.h"
#include "main/display/resample.h"
#include "main/display/screen.h"
#include "main/platform/gskit.h"

bool skinLoaded = false;
bool guiSkinInUse = false;
bool previewLoaded = false;

namespace {

constexpr GSTEXTURE kNoTexture = {0, 0, GS_PSM_CT24, GS_FILTER_NEAREST, nullptr, GSKIT_ALLOC_ERROR};
GSTEXTURE skinTexture = kNoTexture;
GSTEXTURE previewTexture = kNoTexture;
GSTEXTURE viewerIcons[2] = {kNoTexture, kNoTexture};
unsigned viewerPictureArea = GSKIT_ALLOC_ERROR;

// Video memory for a screen-sized 24-bit texture, taken once for the largest screen.
bool EnsureVram(GSTEXTURE& texture) {
  // Memory once taken is kept for later pictures, even when a load fails.
  if (texture.Vram != GSKIT_ALLOC_ERROR) return true;
  if (gsGlobal == nullptr) return false;
  texture.Vram = gsKit_vram_alloc(gsGlobal, gsKit_texture_size(640, 512, GS_PSM_CT24),
                                  GSKIT_ALLOC_USERBUFFER);
  return texture.Vram != GSKIT_ALLOC_ERROR;
}

// The path of a picture that was read but could not be decoded, per texture: it is not
// decoded again (a hostile picture would cost the whole decoding bound on every screen
// change) until the configured path changes.
char skinRefusedPath[kPathSize] = "";
char previewRefusedPath[kPathSize] = "";

bool LoadInto(const char* path, GSTEXTURE& texture, char* refusedPath) {
  if (path[0] == '\0') return false;
  if (std::strcmp(path, refusedPath) == 0) return false;
  // Any other path clears the memory of the refusal, so returning to the refused path decodes it
  // once more.
  refusedPath[0] = '\0';
  char resolved[kPathSize];
  int size = 0;
  uint8_t* data = ReadPictureFile(path, resolved, &size);
  bool loaded = false;
  if (data != nullptr) {
    RgbPicture picture;
    const int decoded = DecodeScreenPicture(data, static_cast<size_t>(size), &picture);
    // Result -3 is not remembered, so that path is tried again on the next call; a failed resize
    // (-4) is remembered.
    if (decoded < 0 && decoded != -3) std::snprintf(refusedPath, kPathSize, "%s", path);
    if (decoded == 0 && EnsureVram(texture)) {
      texture.Width = picture.width;
      texture.Height = picture.height;
      texture.PSM = GS_PSM_CT24;
      texture.Filter = GS_FILTER_NEAREST;
      texture.Mem = picture.pixels;
      gsKit_texture_upload(gsGlobal, &texture);
      // The pixels are freed just below, so the texture must not keep pointing at them.
      texture.Mem = nullptr;
      loaded = true;
    }
    FreeImage(picture.pixels);
    std::free(data);
  }
  // This runs after a failed read or decode too, but not after the two early returns, which touch
  // no device.
  ReleaseDeviceAfterPicture(path);
  return loaded;
}

}  // namespace

int DecodeScreenPicture(const uint8_t* data, size_t size, RgbPicture* picture) {
  RgbPicture decoded;
  const int result = DecodeJpeg(data, size, screenWidth, screenHeight, &decoded);
  *picture = RgbPicture{};
  if (result < 0) return result;
  uint8_t* resized = ResampleImage(decoded.pixels, decoded.width, decoded.height, screenWidth,
                                   screenHeight);
  FreeImage(decoded.pixels);
  if (resized == nullptr) return -4;
  picture->pixels = resized;
  picture->width = screenWidth;
  picture->height = screenHeight;
  return 0;
}

bool LoadSkinPicture(int mode) {
  const Settings& s = CurrentSettings();
  if (mode == kSkinCurrent) {
    // While the load runs, SkinTexture() returns null instead of a texture that is being replaced.
    skinLoaded = false;
    skinLoaded = LoadInto(guiSkinInUse ? s.GUI_SKIN_FILE : s.SKIN_FILE, skinTexture, skinRefusedPath);
    return skinLoaded;
  }
  if (mode == kSkinPreviewPlain || mode == kSkinPreviewGui) {
    previewLoaded = false;
    // Both preview modes share one texture and one refused path, so a new preview replaces the
    // other.
    previewLoaded = LoadInto(mode == kSkinPreviewPlain ? s.SKIN_FILE : s.GUI_SKIN_FILE,
                             previewTexture, previewRefusedPath);
    return previewLoaded;
  }
  return false;
}

// The flag is tested rather than Vram, because after a failed load the memory may still hold the
// previous picture.
const GSTEXTURE* SkinTexture() { return skinLoaded ? &skinTexture : nullptr; }
const GSTEXTURE* PreviewTexture() { return previewLoaded ? &previewTexture : nullptr; }

void ForgetSkinTextures() {
  // Resetting Vram makes the next load allocate again. The refused paths and guiSkinInUse are
  // kept.
  skinTexture = previewTexture = kNoTexture;
  viewerIcons[0] = viewerIcons[1] = kNoTexture;
  viewerPictureArea = GSKIT_ALLOC_ERROR;
  skinLoaded = previewLoaded = false;
}

void SelectGuiSkin() {
  // The flag must be set before the load, which chooses its path by it.
  guiSkinInUse = CurrentSettings().GUI_SKIN_FILE[0] != '\0';
  LoadSkinPicture(kSkinCurrent);
}

void SelectPlainSkin() {
  guiSkinInUse = false;
  LoadSkinPicture(kSkinCurrent);
}

void UploadViewerIcons() {
  for (int i = 0; i < 2; ++i) {
    GSTEXTURE& icon = viewerIcons[i];
    icon.Width = kViewerIconSize;
    icon.Height = kViewerIconSize;
    icon.PSM = GS_PSM_CT32;
    icon.Filter = GS_FILTER_NEAREST;
    // A repeated upload reuses the icon's memory. When allocation fails, Vram keeps its marker and
    // ViewerIconTexture returns null for that icon.
    if (icon.Vram == GSKIT_ALLOC_ERROR) {
      if (gsGlobal == nullptr) return;
      icon.Vram = gsKit_vram_alloc(gsGlobal, gsKit_texture_size(icon.Width, icon.Height, icon.PSM),
                                   GSKIT_ALLOC_USERBUFFER);
      if (icon.Vram == GSKIT_ALLOC_ERROR) return;
    }
    icon.Mem = const_cast<uint8_t*>(ViewerIconTexels(i));
    gsKit_texture_upload(gsGlobal, &icon);
    icon.Mem = nullptr;
  }
}

const GSTEXTURE* ViewerIconTexture(int index) {
  if (index < 0 || index > 1 || viewerIcons[index].Vram == GSKIT_ALLOC_ERROR) return nullptr;
  return &viewerIcons[index];
}

unsigned ViewerPictureArea() {
  // A failed allocation leaves the marker in place, so the next call tries again.
  if (viewerPictureArea == GSKIT_ALLOC_ERROR && gsGlobal != nullptr)
    viewerPictureArea = gsKit_vram_alloc(gsGlobal, kViewerPictureAreaBytes, GSKIT_ALLOC_USERBUFFER);
  return viewerPictureArea;
}
