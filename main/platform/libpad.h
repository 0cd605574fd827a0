// The pad library: opening the two controller ports, their state, the button record,
// the mode table and the main-mode setting. Constant values are the console's.
#pragma once

#include <cstdint>

// Port states reported by padGetState.
constexpr int PAD_STATE_DISCONN = 0;
constexpr int PAD_STATE_FINDPAD = 1;
constexpr int PAD_STATE_FINDCTP1 = 2;
constexpr int PAD_STATE_EXECCMD = 5;
constexpr int PAD_STATE_STABLE = 6;
constexpr int PAD_STATE_ERROR = 7;

// Queries of padInfoMode.
constexpr int PAD_MODECURID = 1;
constexpr int PAD_MODECUREXID = 2;
constexpr int PAD_MODECUROFFS = 3;
constexpr int PAD_MODETABLE = 4;

// Controller kinds in the mode table.
constexpr int PAD_TYPE_DIGITAL = 4;
constexpr int PAD_TYPE_DUALSHOCK = 7;

// padSetMainMode arguments.
constexpr int PAD_MMODE_DIGITAL = 0;
constexpr int PAD_MMODE_DUALSHOCK = 1;
constexpr int PAD_MMODE_UNLOCK = 2;
constexpr int PAD_MMODE_LOCK = 3;

// Digital button bits as the pad reports them (a pressed button reads 0).
constexpr uint16_t PAD_SELECT = 0x0001;
constexpr uint16_t PAD_L3 = 0x0002;
constexpr uint16_t PAD_R3 = 0x0004;
constexpr uint16_t PAD_START = 0x0008;
constexpr uint16_t PAD_UP = 0x0010;
constexpr uint16_t PAD_RIGHT = 0x0020;
constexpr uint16_t PAD_DOWN = 0x0040;
constexpr uint16_t PAD_LEFT = 0x0080;
constexpr uint16_t PAD_L2 = 0x0100;
constexpr uint16_t PAD_R2 = 0x0200;
constexpr uint16_t PAD_L1 = 0x0400;
constexpr uint16_t PAD_R1 = 0x0800;
constexpr uint16_t PAD_TRIANGLE = 0x1000;
constexpr uint16_t PAD_CIRCLE = 0x2000;
constexpr uint16_t PAD_CROSS = 0x4000;
constexpr uint16_t PAD_SQUARE = 0x8000;

// The button record of padRead: inverted button bits and the four stick bytes
// (centre about 128), then the pressure bytes.
struct padButtonStatus {
  uint8_t ok;
  uint8_t mode;
  uint16_t btns;
  uint8_t rjoy_h;
  uint8_t rjoy_v;
  uint8_t ljoy_h;
  uint8_t ljoy_v;
  uint8_t pressure[12];
};

constexpr int kPadAreaSize = 256;  // work area per port, 64-byte aligned

int padInit(int mode);
int padEnd();
int padPortOpen(int port, int slot, void* padArea);
int padPortClose(int port, int slot);
int padGetState(int port, int slot);
// Fills data; returns the number of bytes read (0 when the port gave nothing).
unsigned padRead(int port, int slot, padButtonStatus* data);
// With PAD_MODETABLE: index -1 gives the number of modes, index i the i-th mode's kind.
int padInfoMode(int port, int slot, int infoMode, int index);
int padSetMainMode(int port, int slot, int mode, int lock);
