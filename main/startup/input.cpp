/*
 * Turns two controller ports and a USB keyboard into one word of button bits, newPress. SetupPads
 * has to run first: it opens the ports and decides each pad's type, which settles whether ReadPort
 * looks at the sticks. ReadInput asks the pads first and turns to the keyboard only when they give
 * nothing new. Held bits, repeat times and the stick counter persist between reads, so how often a
 * caller reads affects what it gets.
 */
#include "main/startup/input.h"

#include "main/config/settings.h"
#include "main/platform/libkbd.h"
#include "main/platform/libpad.h"
#include "main/startup/timer.h"

uint32_t newPress = 0;
PadPort padPorts[2];
int stickAmount = 0;
int stickToggle = 0;
int swapKeys = 0;

namespace {

alignas(64) unsigned char padAreas[2][kPadAreaSize];

bool Ready(int state) { return state == PAD_STATE_STABLE || state == PAD_STATE_FINDCTP1; }

// A pad mode table holding the DualShock mode means the pad has an analog mode.
int PadTypeOf(int port) {
  const int modes = padInfoMode(port, 0, PAD_MODETABLE, -1);
  if (modes == 0) return kPadTypeDigital;
  for (int i = 0; i < modes; ++i)
    if (padInfoMode(port, 0, PAD_MODETABLE, i) == PAD_TYPE_DUALSHOCK) return kPadTypeAnalog;
  return kPadTypeUnknown;
}

// The first stick out of the dead zone (65 to 190), in the order right X, right Y,
// left X, left Y, as its pseudo-button; 0 when all are centred.
uint32_t StickButton(const padButtonStatus& pad) {
  struct Axis {
    uint8_t value;
    uint32_t low, high;  // pushed to 64 or less, to 191 or more
  };
  const Axis axes[4] = {{pad.rjoy_h, kRightStickLeft, kRightStickRight},
                        {pad.rjoy_v, kRightStickUp, kRightStickDown},
                        {pad.ljoy_h, kLeftStickLeft, kLeftStickRight},
                        {pad.ljoy_v, kLeftStickUp, kLeftStickDown}};
  for (const Axis& axis : axes) {
    if (axis.value >= 191) {
      // Runs from 0 at 191 to 64 at 255; the low side mirrors it, so a value of 10 gives 54.
      stickAmount = axis.value - 191;
      return axis.high;
    }
    if (axis.value <= 64) {
      stickAmount = 64 - axis.value;
      return axis.low;
    }
  }
  return 0;
}

uint32_t ReadPort(int port, int64_t now, bool* read) {
  if (!Ready(padGetState(port, 0))) return 0;
  padButtonStatus pad{};
  if (padRead(port, 0, &pad) == 0) return 0;
  *read = true;
  PadPort& p = padPorts[port];
  // The cast keeps the inverted word to 16 bits; without it the promoted int would also set the
  // upper bits, where the stick buttons lie.
  uint32_t bits = static_cast<uint16_t>(~pad.btns);
  if (p.padType == kPadTypeAnalog) {
    const int before = stickToggle++;
    if (before & 1) {
      stickAmount = 0;
      const uint32_t stick = StickButton(pad);
      // The stick replaces the digital bits, so held changes from one read to the next and a
      // pushed stick is reported at every stick read without waiting for a repeat.
      if (stick != 0) bits = stick;
    }
  }
  uint32_t part = bits & ~p.held;
  // Any change, a release included, restarts the 400 ms delay.
  if (bits != p.held) {
    p.repeatCount = 0;
    p.repeatAt = now + kFirstRepeatMillis;
    p.held = bits;
  } else if (p.repeatAt < now) {
    part = bits;
    // The count is tested before it grows, so 0 to 19 give twenty gaps of 83 ms and later ones 40
    // ms.
    p.repeatAt = now + (p.repeatCount < kFastRepeatCount ? kFastRepeatMillis : kFastestRepeatMillis);
    ++p.repeatCount;
  }
  return part;
}

struct KeyButton {
  int code;
  uint32_t button;  // a button bit, or kOk / kCancel (outside the button word)
};
// Markers, not pad bits: KeyToButton resolves them at each lookup, so a change of swapKeys takes
// effect at once.
constexpr uint32_t kOk = 0x80000000u, kCancel = 0x40000000u;
constexpr KeyButton kKeyTable[] = {
    {10, kOk},
    {32, kCancel},
    {'m', kButtonCross},     {296, kButtonCross},
    {'k', kButtonCircle},    {293, kButtonCircle},
    {'i', kButtonTriangle},  {283, kButtonTriangle}, {292, kButtonTriangle},
    {'j', kButtonSquare},    {295, kButtonSquare},
    {'1', kButtonL1},        {257, kButtonL1},
    {'2', kButtonL2},        {258, kButtonL2},
    {'3', kButtonL3},        {259, kButtonL3},
    {'0', kButtonR1},        {268, kButtonR1},
    {'9', kButtonR2},        {267, kButtonR2},
    {'8', kButtonR3},        {266, kButtonR3},
    {'w', kButtonUp},        {300, kButtonUp},
    {'z', kButtonDown},      {299, kButtonDown},
    {'a', kButtonLeft},      {298, kButtonLeft},
    {'s', kButtonRight},     {297, kButtonRight},
    {291, kButtonSelect},
    {294, kButtonStart},
};

uint32_t KeyToButton(int code) {
  for (const KeyButton& key : kKeyTable) {
    if (key.code != code) continue;
    if (key.button == kOk) return OkButton();
    if (key.button == kCancel) return CancelButton();
    return key.button;
  }
  return 0;
}

}  // namespace

uint32_t OkButton() { return swapKeys ? kButtonCross : kButtonCircle; }
uint32_t CancelButton() { return swapKeys ? kButtonCircle : kButtonCross; }

int WaitPadReady(int port, int slot) {
  for (;;) {
    const int state = padGetState(port, slot);
    if (state == PAD_STATE_DISCONN) return 0;
    if (Ready(state)) return state;
  }
}

// Returns as soon as either port is ready or empty, so a return does not mean that a pad is
// connected.
void WaitAnyPad() {
  for (;;) {
    for (int port = 0; port < 2; ++port) {
      const int state = padGetState(port, 0);
      if (state == PAD_STATE_DISCONN || Ready(state)) return;
    }
  }
}

int SetupPads() {
  padInit(0);
  for (int port = 0; port < 2; ++port) {
    padPorts[port].padType = kPadTypeUnknown;
    if (padPortOpen(port, 0, padAreas[port]) == 0) return 0;
    const bool connected = WaitPadReady(port, 0) != 0;
    if (connected) padPorts[port].padType = PadTypeOf(port);
    // An empty port keeps the unknown type yet is set to locked DualShock mode; a connected pad
    // without that mode is set to digital.
    if (padPorts[port].padType == kPadTypeAnalog || !connected)
      padSetMainMode(port, 0, PAD_MMODE_DUALSHOCK, PAD_MMODE_LOCK);
    else
      padSetMainMode(port, 0, PAD_MMODE_DIGITAL, 0);
    WaitPadReady(port, 0);
  }
  return 1;
}

int ReadPads() {
  const int64_t now = TimerNow();
  bool read = false;
  uint32_t merged = 0;
  for (int port = 0; port < 2; ++port) merged |= ReadPort(port, now, &read);
  newPress = merged;
  return read ? 1 : 0;
}

int ReadKeyboard() {
  if (!CurrentSettings().USBKBD_USED) return 0;
  char c = 0;
  if (PS2KbdRead(&c) == 0) return 0;
  int code = static_cast<unsigned char>(c);
  if (code == 27) {
    char d = 0;
    // A special key arrives as an escape and a second byte: byte 1 becomes 257, which is L1. A
    // lone escape becomes 283, the code of the Escape key, which is Triangle.
    code = PS2KbdRead(&d) != 0 ? 256 + static_cast<unsigned char>(d) : 256 + 27;
  }
  const uint32_t button = KeyToButton(code);
  if (button == 0) return 0;
  newPress = button;
  return 1;
}

int ReadInput() {
  const int read = ReadPads();
  // At this point newPress is 0, and ReadKeyboard writes it only for a mapped key, so it stays 0
  // when the result is 0.
  if (read == 0 || newPress == 0) return ReadKeyboard();
  return read;
}

void ClosePads() {
  // Port 1 first, then port 0, as the launcher releases them.
  padPortClose(1, 0);
  padPortClose(0, 0);
}

// The ports stay open and swapKeys keeps its value, but both pad types become unknown, so sticks
// are ignored until SetupPads sets the types again.
void ResetInputState() {
  newPress = 0;
  padPorts[0] = PadPort{};
  padPorts[1] = PadPort{};
  stickAmount = 0;
  stickToggle = 0;
}
