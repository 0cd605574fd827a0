// Real-time stretches of a headless run (the script's serve command): the program's
// passes follow the host's clock, one every 16 ms with the thread asleep in between, so
// the console can be kept serving outside clients (FTP) without spinning a core.
#pragma once

#include <cstdint>

struct ServeStretch {
  bool active;
  bool forever;          // until SIGINT or SIGTERM
  int64_t endMs;         // host steady clock, when not forever
  int64_t nextPassMs;    // when the next pass is due
};

// Starts a stretch of the given seconds, or forever when seconds is negative; SIGINT and
// SIGTERM end it early (the script then goes on with its next command).
void ServeBegin(ServeStretch* stretch, int seconds);
// Sleeps until the next pass is due and moves the console's clock on by the time that
// passed. False when the stretch is over (time up or a signal came); it then restores
// the signal handlers it replaced.
bool ServePass(ServeStretch* stretch);
// Ends a stretch early (the run stops); restores the signal handlers.
void ServeEnd(ServeStretch* stretch);
