// The pad library's stand-in: two controller ports whose buttons and sticks the front
// ends set. Port 0 holds an analog (DualShock) controller by default, port 1 is empty.
#pragma once

#include <cstdint>

struct PadStandinPort {
  bool connected = false;
  bool analog = true;
  uint16_t pressed = 0;  // pad button bits, set = pressed
  uint8_t lx = 128, ly = 128, rx = 128, ry = 128;
};

void PadStandinConnect(int port, bool connected, bool analog);
void PadStandinSetPressed(int port, uint16_t pressedBits);
void PadStandinPress(int port, uint16_t bits);
void PadStandinRelease(int port, uint16_t bits);
void PadStandinSetSticks(int port, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry);
const PadStandinPort& PadStandinPortState(int port);
// Called at every padRead with the port (front ends that must run when a screen reads
// without presenting).
using PadReadHook = void (*)(int port);
void PadStandinSetReadHook(PadReadHook hook);
// Main modes set by the program, per port (-1 before any).
int PadStandinMainMode(int port);
int PadStandinLock(int port);
void PadStandinReset();
