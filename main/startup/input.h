// Controller and keyboard input: one 32-bit button word per read, both ports merged,
// held buttons repeated, analog sticks as pseudo-buttons, and the USB keyboard standing
// in for the controller.
#pragma once

#include <cstdint>

#include "main/platform/libpad.h"

// The pad library's 16 digital buttons (set = pressed here)...
constexpr uint32_t kButtonSelect = PAD_SELECT;
constexpr uint32_t kButtonL3 = PAD_L3;
constexpr uint32_t kButtonR3 = PAD_R3;
constexpr uint32_t kButtonStart = PAD_START;
constexpr uint32_t kButtonUp = PAD_UP;
constexpr uint32_t kButtonRight = PAD_RIGHT;
constexpr uint32_t kButtonDown = PAD_DOWN;
constexpr uint32_t kButtonLeft = PAD_LEFT;
constexpr uint32_t kButtonL2 = PAD_L2;
constexpr uint32_t kButtonR2 = PAD_R2;
constexpr uint32_t kButtonL1 = PAD_L1;
constexpr uint32_t kButtonR1 = PAD_R1;
constexpr uint32_t kButtonTriangle = PAD_TRIANGLE;
constexpr uint32_t kButtonCircle = PAD_CIRCLE;
constexpr uint32_t kButtonCross = PAD_CROSS;
constexpr uint32_t kButtonSquare = PAD_SQUARE;
// ... and the stick pseudo-buttons.
constexpr uint32_t kRightStickUp = 0x10000;
constexpr uint32_t kRightStickDown = 0x20000;
constexpr uint32_t kRightStickLeft = 0x40000;
constexpr uint32_t kRightStickRight = 0x80000;
constexpr uint32_t kLeftStickUp = 0x100000;
constexpr uint32_t kLeftStickDown = 0x200000;
constexpr uint32_t kLeftStickLeft = 0x400000;
constexpr uint32_t kLeftStickRight = 0x800000;

constexpr int kFirstRepeatMillis = 400;
constexpr int kFastRepeatMillis = 83;
constexpr int kFastRepeatCount = 20;
constexpr int kFastestRepeatMillis = 40;

// padType values.
constexpr int kPadTypeUnknown = 0;
constexpr int kPadTypeDigital = 1;
constexpr int kPadTypeAnalog = 2;

struct PadPort {
  uint32_t held = 0;      // bits seen at the previous read
  int64_t repeatAt = 0;   // when the held bits repeat next (ms)
  int repeatCount = 0;    // repeats since the bits last changed
  int padType = kPadTypeUnknown;
};

extern uint32_t newPress;  // bits newly pressed (or repeated) in the last read
extern PadPort padPorts[2];
extern int stickAmount;    // 0 to 64: how far past the dead zone the last stick went
extern int stickToggle;    // sticks are looked at on every second port read
extern int swapKeys;       // copy of GUI_Swap_Keys made at start-up

// OK is Circle and Cancel Cross, exchanged when swapKeys is set.
uint32_t OkButton();
uint32_t CancelButton();

int SetupPads();
int WaitPadReady(int port, int slot);
void WaitAnyPad();
int ReadPads();
int ReadKeyboard();
int ReadInput();
// Closes both ports (before another program starts).
void ClosePads();
// Forgets all input state (tests; a new start).
void ResetInputState();
