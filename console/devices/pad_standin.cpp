/*
 * Keeps the state of two controller ports in one shared object and answers the pad library's calls
 * from it. Front ends change buttons, sticks and connection through the PadStandin functions, and
 * the program sees the result at its next padRead. A read gives data only after padPortOpen and
 * while a controller is connected. The sticks count only once the program has also chosen the
 * DualShock main mode.
 */
#include "console/devices/pad_standin.h"

#include "main/platform/libpad.h"

namespace {

struct Port {
  PadStandinPort state;
  bool open = false;
  int mainMode = -1;
  int lock = -1;
};

struct Pads {
  Port ports[2];
  PadReadHook hook = nullptr;
  Pads() { ports[0].state.connected = true; }
};

// Built at the first call, so code that runs during static initialisation elsewhere can use it
// too.
Pads& P() {
  static Pads pads;
  return pads;
}

// Null for a port other than 0 and 1; the callers turn that into no effect, 0, -1 or a
// disconnected state.
Port* PortOf(int port) { return port == 0 || port == 1 ? &P().ports[port] : nullptr; }

}  // namespace

void PadStandinConnect(int port, bool connected, bool analog) {
  if (Port* p = PortOf(port)) {
    p->state.connected = connected;
    p->state.analog = analog;
  }
}

void PadStandinSetPressed(int port, uint16_t pressedBits) {
  if (Port* p = PortOf(port)) p->state.pressed = pressedBits;
}

void PadStandinPress(int port, uint16_t bits) {
  if (Port* p = PortOf(port)) p->state.pressed |= bits;
}

void PadStandinRelease(int port, uint16_t bits) {
  // The complement is computed as int, hence the cast back to 16 bits: releasing 0x0001 from
  // 0x4001 leaves 0x4000.
  if (Port* p = PortOf(port)) p->state.pressed &= static_cast<uint16_t>(~bits);
}

void PadStandinSetSticks(int port, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry) {
  if (Port* p = PortOf(port)) {
    p->state.lx = lx;
    p->state.ly = ly;
    p->state.rx = rx;
    p->state.ry = ry;
  }
}

// A number other than 1 falls back to port 0, so the reference is valid for whatever is passed.
const PadStandinPort& PadStandinPortState(int port) { return PortOf(port == 1 ? 1 : 0)->state; }
void PadStandinSetReadHook(PadReadHook hook) { P().hook = hook; }
int PadStandinMainMode(int port) { return PortOf(port) ? PortOf(port)->mainMode : -1; }
int PadStandinLock(int port) { return PortOf(port) ? PortOf(port)->lock : -1; }

void PadStandinReset() {
  // The hook belongs to the front end and outlives the reset, while open ports, main modes and
  // locks go back to their defaults.
  PadReadHook hook = P().hook;
  P() = Pads{};
  P().hook = hook;
}

// ---- pad library ----

int padInit(int) { return 1; }
int padEnd() { return 1; }

int padPortOpen(int port, int slot, void* padArea) {
  Port* p = PortOf(port);
  if (p == nullptr || slot != 0 || padArea == nullptr) return 0;
  p->open = true;
  return 1;
}

int padPortClose(int port, int) {
  Port* p = PortOf(port);
  if (p == nullptr || !p->open) return 0;
  p->open = false;
  return 1;
}

int padGetState(int port, int) {
  const Port* p = PortOf(port);
  if (p == nullptr || !p->open || !p->state.connected) return PAD_STATE_DISCONN;
  return PAD_STATE_STABLE;
}

unsigned padRead(int port, int, padButtonStatus* data) {
  // Runs before the port is looked at, so buttons the hook sets are part of this same read. It
  // also runs when the port is closed or empty.
  if (P().hook != nullptr) P().hook(port);
  const Port* p = PortOf(port);
  if (p == nullptr || !p->open || !p->state.connected) return 0;
  *data = padButtonStatus{};
  data->ok = 0;
  const bool analogNow = p->state.analog && p->mainMode == PAD_MMODE_DUALSHOCK;
  data->mode = analogNow ? 0x73 : 0x41;
  // The library reports buttons active low: 0x4000 pressed is returned as 0xBFFF, and nothing
  // pressed as 0xFFFF.
  data->btns = static_cast<uint16_t>(~p->state.pressed);
  data->rjoy_h = analogNow ? p->state.rx : 128;
  data->rjoy_v = analogNow ? p->state.ry : 128;
  data->ljoy_h = analogNow ? p->state.lx : 128;
  data->ljoy_v = analogNow ? p->state.ly : 128;
  return 32;
}

// Index -1 asks for the number of modes, 0 and 1 for the entries. Unlike padRead, this does not
// need the port to be open.
int padInfoMode(int port, int, int infoMode, int index) {
  const Port* p = PortOf(port);
  if (p == nullptr || !p->state.connected) return 0;
  if (infoMode == PAD_MODETABLE) {
    if (!p->state.analog) return 0;  // a digital pad has no mode table
    if (index == -1) return 2;
    if (index == 0) return PAD_TYPE_DIGITAL;
    if (index == 1) return PAD_TYPE_DUALSHOCK;
    return 0;
  }
  if (infoMode == PAD_MODECURID)
    return p->state.analog && p->mainMode == PAD_MMODE_DUALSHOCK ? PAD_TYPE_DUALSHOCK
                                                                  : PAD_TYPE_DIGITAL;
  return 0;
}

int padSetMainMode(int port, int, int mode, int lock) {
  Port* p = PortOf(port);
  if (p == nullptr) return 0;
  p->mainMode = mode;
  p->lock = lock;
  return 1;
}
