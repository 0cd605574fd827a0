/*
 * Builds in memory the bytes that follow a game partition's header, as one zero-filled buffer.
 * GameReservedArea lays a file table and the files it points to at the front, then copies the game
 * header in further on. Table offsets count from the bundle, while kBundle and kGameHeaderOffset
 * count from the partition's start, so kAreaStart is subtracted to index the buffer.
 */
#include "console/tools/game_reserved_area.h"

#include <cstring>

#include "main/display/icon_maker.h"

namespace {

constexpr size_t kBundle = 0x1000;  // the bundle's offsets count from here
constexpr size_t kTable = 0x010;
constexpr size_t kSystemCnf = 0x200;
constexpr size_t kIconText = 0x400;
constexpr size_t kIcon = 0x800;
// 8 * 512 is 0x1000, so the bundle starts at index 0 of the buffer and the game header at index
// 0x100000.
constexpr size_t kAreaStart = kGameReservedFirstSector * 512;

// What the console's browser runs for the partition: the installed-game launcher entry.
const char kSystemCnfText[] = "BOOT2 = PATINFO\nVER = 1.20\nVMODE = NTSC\nHDDUNITPOWER = NICHDD\n";

// Low byte first on any host: 0x200 is stored as 00 02 00 00.
void Put32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::string GameIconText(const std::string& title) {
  return "PS2X\n"
         "title0 = kestrel\n"
         "title1 = " + title + "\n"
         "bgcola = 0\n"
         "bgcol0 = 20,40,60\n"
         "bgcol1 = 20,40,60\n"
         "bgcol2 = 0,10,20\n"
         "bgcol3 = 0,10,20\n"
         "lightdir0 = 0.5000,0.5000,0.5000\n"
         "lightdir1 = 0.0000,-0.4000,-1.0000\n"
         "lightdir2 = -0.5000,-0.5000,0.5000\n"
         "lightcolamb = 64,64,64\n"
         "lightcol0 = 64,64,64\n"
         "lightcol1 = 32,32,32\n"
         "lightcol2 = 16,16,16\n"
         "uninstallmes0 =Remove this game from the hard disk?\n"
         "uninstallmes1 =\n"
         "uninstallmes2 =\n";
}

std::vector<uint8_t> GameReservedArea(const std::string& title, const std::vector<uint8_t>& gameHeader) {
  std::vector<uint8_t> area(kGameReservedSectors * 512, 0);
  uint8_t* bundle = &area[kBundle - kAreaStart];
  std::memcpy(bundle, "PS2ICON3D", 9);
  const std::string text = GameIconText(title);
  const std::vector<uint8_t> icon = IconModelBytes("kestrel");
  // The system.cnf size leaves out the closing NUL, and the icon text is cut at 0x800 - 0x400 =
  // 1024 bytes so that it cannot run into the icon.
  const struct {
    size_t offset;
    const void* bytes;
    size_t size;
  } files[] = {{kSystemCnf, kSystemCnfText, sizeof kSystemCnfText - 1},
               {kIconText, text.data(), text.size() < kIcon - kIconText ? text.size() : kIcon - kIconText},
               {kIcon, icon.data(), icon.size()},
               {kIcon, icon.data(), icon.size()}};  // the icon shown while deleting: the same
  for (size_t i = 0; i < 4; ++i) {
    Put32(bundle + kTable + 8 * i, static_cast<uint32_t>(files[i].offset));
    Put32(bundle + kTable + 8 * i + 4, static_cast<uint32_t>(files[i].size));
    std::memcpy(bundle + files[i].offset, files[i].bytes, files[i].size);
  }
  // A longer header is cut at 1024 bytes; a shorter one is followed by the buffer's zeros.
  std::memcpy(&area[kGameHeaderOffset - kAreaStart], gameHeader.data(),
              gameHeader.size() < 1024 ? gameHeader.size() : 1024);
  return area;
}
