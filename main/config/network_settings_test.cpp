/*
 * Plays scripted pad presses into NetworkSettings and checks the outcome in three places: the draw
 * log of the frames, the global address strings and the file on the memory card. Each press list
 * ends with a press that leaves the screen, so Drive returns and the frames kept in
 * PadScript::logs can be examined.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/browser/device_io/device_io.h"
#include "main/config/ip_config.h"
#include "main/config/settings_screens.h"
#include "tests/support/settings_screen_fixture.h"

namespace {

using NetworkSettingsTest = SettingsScreenFixture;

// A negative handle means the file did not open; a good one is closed again, so the check leaves
// nothing open.
bool Opens(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return false;
  DevClose(handle);
  return true;
}

TEST_F(NetworkSettingsTest, RowsNumbersAndTheCursor) {
  FreshScreen();
  Drive({kPadRight, kPadDown, kPadRight, kPadRight, kPadRight, kPadRight, kPadRight, kPadDown, kPadUp, kPadUp,
         kPadTriangle},
        NetworkSettings);
  const auto& first = PadScript::logs.at(0);
  struct At {
    const char* text;
    int x, y;
  } expected[] = {
      {"NETWORK SETTINGS", 27, 56},
      {"IP Address:", 43, 80},
      {"192 . 168 . 000 . 010", 147, 80},
      {"Netmask:", 43, 96},
      {"255 . 255 . 255 . 000", 147, 96},
      {"192 . 168 . 000 . 001", 147, 112},
      {"  Save to \"mc0:/SYS-CONF/IPCONFIG.DAT\"", 27, 136},
      {"  RETURN", 27, 160},
      {"Right D-Pad to Edit \xFF" "3:Return", 16, 417},
  };
  for (const At& a : expected) {
    SCOPED_TRACE(a.text);
    const DrawLogEntry* e = FindText(first, a.text);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((std::array<int, 2>{e->x1, e->y1}), (std::array<int, 2>{a.x, a.y}));
  }
  // Cursor per frame (every second frame follows a press): label, column 2 of row 1,
  // row 2 keeping the column, columns 3 to 5 and no further, row 3, back to row 2.
  const std::array<int, 2> cursors[] = {{27, 80},  {138, 80}, {138, 96}, {186, 96}, {234, 96}, {282, 96},
                                        {282, 96}, {282, 96}, {282, 112}, {282, 96}, {282, 80}};
  // Eleven positions: the start and one after each of the ten moves. The closing Triangle leaves
  // the screen and adds none.
  for (size_t i = 0; i < std::size(cursors); ++i) {
    SCOPED_TRACE(i);
    const DrawLogEntry* m = Marker(PadScript::logs.at(2 * i));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ((std::array<int, 2>{m->x1, m->y1}), cursors[i]);
  }
  // Log 2 is the frame after the first press, with the cursor on a number. The literals are split
  // after \xFF because a hex escape would otherwise swallow the digit behind it.
  EXPECT_NE(FindText(PadScript::logs.at(2), "\xFF" "0:Add \xFF" "1:Subtract \xFF" "3:Return"), nullptr);
}

TEST_F(NetworkSettingsTest, EditedNumbersAreSavedFromTheSaveRow) {
  Drive({kPadRight, kPadRight, kPadRight, kPadRight, kPadCircle,  // .10 -> .11
         kPadDown, kPadCross,                                    // netmask's last .0 stays
         kPadDown, kPadLeft, kPadCross,                          // gateway .0. -> stays 0
         kPadLeft, kPadCircle, kPadCircle,                       // gateway 168 -> 170
         kPadDown, kPadCircle,                                   // save
         kPadDown, kPadCircle},                                  // return
        NetworkSettings);
  EXPECT_STREQ(ipAddress, "192.168.0.11");
  EXPECT_STREQ(ipNetmask, "255.255.255.0");
  EXPECT_STREQ(ipGateway, "192.170.0.1");
  // The file on the card, read back.
  std::snprintf(ipAddress, sizeof ipAddress, "1.1.1.1");
  std::snprintf(KestrelDir, kPathSize, "mc0:/SYS-CONF/");
  ReadIpConfig();
  EXPECT_STREQ(ipAddress, "192.168.0.11");
  EXPECT_STREQ(ipGateway, "192.170.0.1");
  bool saved = false;
  for (const auto& log : PadScript::logs)
    if (FindText(log, "Saved mc0:/SYS-CONF/IPCONFIG.DAT") != nullptr) saved = true;
  EXPECT_TRUE(saved);
}

TEST_F(NetworkSettingsTest, OkOnALabelLeavesWithoutSaving) {
  // Right and OK raise 192 to 193 on the screen only; Left returns to the label, where OK leaves
  // and the global address keeps 192.
  Drive({kPadRight, kPadCircle, kPadLeft, kPadCircle}, NetworkSettings);
  EXPECT_STREQ(ipAddress, "192.168.0.10");
  EXPECT_FALSE(Opens("mc0:/SYS-CONF/IPCONFIG.DAT"));
  // Up from the first row goes to RETURN, whose OK leaves as well.
  Drive({kPadRight, kPadUp, kPadCircle}, NetworkSettings);
  EXPECT_FALSE(Opens("mc0:/SYS-CONF/IPCONFIG.DAT"));
}

TEST_F(NetworkSettingsTest, NumbersStopAt255) {
  std::snprintf(ipAddress, sizeof ipAddress, "255.0.0.1");
  Drive({kPadRight, kPadCircle, kPadDown, kPadDown, kPadDown, kPadCircle, kPadTriangle}, NetworkSettings);
  EXPECT_STREQ(ipAddress, "255.0.0.1");
}

}  // namespace
