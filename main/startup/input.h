// Controller and keyboard input: one 32-bit button word per read, both ports merged,
// held buttons repeated, analog sticks as pseudo-buttons, and the USB keyboard standing
// in for the controller.
#pragma once

#include <cstdint>

// The pad library's 16 digital buttons...
constexpr uint32_t kButtonSelect = 0x0001;
constexpr uint32_t kButtonL3 = 0x0002;
constexpr uint32_t kButtonR3 = 0x0004;
constexpr uint32_t kButtonStart = 0x0008;
constexpr uint32_t kButtonUp = 0x0010;
constexpr uint32_t kButtonRight = 0x0020;
constexpr uint32_t kButtonDown = 0x0040;
constexpr uint32_t kButtonLeft = 0x0080;
constexpr uint32_t kButtonL2 = 0x0100;
constexpr uint32_t kButtonR2 = 0x0200;
constexpr uint32_t kButtonL1 = 0x0400;
constexpr uint32_t kButtonR1 = 0x0800;
constexpr uint32_t kButtonTriangle = 0x1000;
constexpr uint32_t kButtonCircle = 0x2000;
constexpr uint32_t kButtonCross = 0x4000;
constexpr uint32_t kButtonSquare = 0x8000;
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
