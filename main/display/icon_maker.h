// The two files that make a folder show up in the console's own memory-card browser:
// "icon.sys" (title, lighting, icon file names) and "icon.icn" (a flat square icon whose
// texture is a short text drawn with the built-in font, run-length compressed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kIconSysSize = 964;
constexpr int kIconTextureSide = 128;
constexpr int kIconTitleChars = 33;  // the title field holds 33 two-byte characters and the end

// Whether a title character has a two-byte form: letters, digits and the listed signs.
bool IconTitleCharacterFits(unsigned char c);
// The typed title as two-byte Shift-JIS characters (at most 33), ended by two zero bytes.
std::vector<uint8_t> IconTitleBytes(const char* title);
// The whole icon.sys image.
std::vector<uint8_t> IconSysBytes(const char* title, const char* iconFileName);
// The 128 x 128 texture of a text (0x0000 transparent, 0xFFFF white), row by row.
std::vector<uint16_t> RenderIconText(const char* text);
// (run length, texel) pairs covering the texture in order.
std::vector<uint16_t> CompressIconTexture(const std::vector<uint16_t>& texels);
// The whole icon.icn image for a text.
std::vector<uint8_t> IconModelBytes(const char* text);

// Write the files at path, opened with "create" but not truncated (the caller removes an
// old file first): 0, or -1 when the file cannot be opened or written.
int WriteIconSys(const char* title, const char* iconFileName, const char* path);
int WriteIconModel(const char* text, const char* path);
