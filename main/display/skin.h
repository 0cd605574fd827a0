// The skin pictures: the plain skin (SKIN_FILE) behind every screen, the GUI skin
// (GUI_SKIN_FILE) behind the main menu, and a preview texture for the Skin Settings
// screen; plus the picture viewer's two icon textures.
#pragma once

#include <cstddef>
#include <cstdint>

struct GSTEXTURE;

extern bool skinLoaded;
extern bool guiSkinInUse;
extern bool previewLoaded;

constexpr int kSkinCurrent = 0;   // GUI skin when guiSkinInUse, else the plain skin
constexpr int kSkinPreviewPlain = 1;
constexpr int kSkinPreviewGui = 4;

// Loads a configured picture into the skin texture (mode 0) or the preview texture
// (modes 1 and 4); returns whether it loaded.
bool LoadSkinPicture(int mode);
// Decodes a JPEG and resizes it to the screen: 0, or a negative code (not decoded,
// refused by the resize).
struct RgbPicture;
int DecodeScreenPicture(const uint8_t* data, size_t size, RgbPicture* picture);
// The skin texture when the skin is drawn, else null.
const GSTEXTURE* SkinTexture();
const GSTEXTURE* PreviewTexture();
// Selects the picture the main menu shows (GUI skin when one is configured) and loads it.
void SelectGuiSkin();
// Switches to the plain skin for the screens opened from the main menu.
void SelectPlainSkin();

// The screen was set up anew: video memory holds no texture.
void ForgetSkinTextures();

void UploadViewerIcons();
const GSTEXTURE* ViewerIconTexture(int index);  // 0 folder, 1 picture

// Video memory for the picture viewer's picture (up to 928 x 696, 24-bit) or, while its
// list shows, its thumbnails; taken once, GSKIT_ALLOC_ERROR when there is no room.
constexpr unsigned kViewerPictureAreaBytes = 928u * 696u * 3u;
unsigned ViewerPictureArea();
