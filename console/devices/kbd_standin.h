// The USB keyboard driver's stand-in: module "ps2kbd" registers the device "usbkbd"
// whose descriptor "usbkbd:dev" gives the typed characters (special keys as escape
// followed by their special-key code), translated from key events through the key,
// shifted, caps-lock, control, alternate and special-key maps the program may replace.
#pragma once

#include <cstdint>
#include <string>

int Ps2KbdStart(int argc, char** argv);

// Modifier bits of a key event.
constexpr unsigned kKbdShift = 1, kKbdCtrl = 2, kKbdAlt = 4;
// A key pressed, by its USB usage code (the front ends' scan codes are usage codes).
void KbdStandinKeyDown(int usage, unsigned modifiers);
// Characters and special-key codes straight into the driver's buffer (input scripts).
void KbdStandinType(const std::string& characters);
void KbdStandinSpecial(int code);
// What the program handed the driver (tests): map 0 key map (768 bytes), 1 special,
// 2 control, 3 alternate.
const uint8_t* KbdStandinMap(int which);
bool KbdStandinRegistered();
int KbdStandinBuffered();
void KbdStandinReset();
