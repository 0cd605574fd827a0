/*
 * Paces a headless run by the host's monotonic clock and passes the measured time on to the
 * console's clock. ServeBegin takes over two signals, ServePass sleeps and reports whether to go
 * on, and ServeEnd gives the signals back. The handler only sets a flag, which ServePass checks
 * around its sleep.
 */
#include "console/frontend/headless_serve.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

#include "console/clock.h"

namespace {

constexpr int64_t kPassMillis = 16;

volatile sig_atomic_t stopSignal = 0;
struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

void OnStopSignal(int number) { stopSignal = number; }

int64_t HostMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Sleeps until the steady clock reads `deadlineMs`; a signal cuts the sleep short.
void SleepUntil(int64_t deadlineMs) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadlineMs / 1000);
  at.tv_nsec = static_cast<long>(deadlineMs % 1000) * 1000000;
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

void InstallHandlers() {
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInterrupt);
  sigaction(SIGTERM, &action, &previousTerminate);
}

void RestoreHandlers() {
  sigaction(SIGINT, &previousInterrupt, nullptr);
  sigaction(SIGTERM, &previousTerminate, nullptr);
}

}  // namespace

void ServeBegin(ServeStretch* stretch, int seconds) {
  const int64_t now = HostMillis();
  stretch->active = true;
  stretch->forever = seconds < 0;
  stretch->endMs = now + static_cast<int64_t>(seconds < 0 ? 0 : seconds) * 1000;
  stretch->nextPassMs = now;
  InstallHandlers();
}

bool ServePass(ServeStretch* stretch) {
  if (!stretch->active) return false;
  const int64_t before = HostMillis();
  int64_t due = stretch->nextPassMs + kPassMillis;
  // A pass that took longer than a frame does not make the next ones hurry to catch up.
  if (due < before) due = before;
  // Cuts the last sleep to the end of the stretch: with the end at 1010, a pass due at 1016 wakes
  // at 1010.
  if (!stretch->forever && due > stretch->endMs) due = stretch->endMs;
  if (stopSignal == 0) SleepUntil(due);
  const int64_t after = HostMillis();
  // Uses the real gap since the last pass: from 1000 to 1018 the console gains 18 ms, not 16.
  ConsoleAdvanceClock(static_cast<uint64_t>(after - stretch->nextPassMs > 0 ? after - stretch->nextPassMs : 0));
  stretch->nextPassMs = after;
  if (stopSignal != 0 || (!stretch->forever && after >= stretch->endMs)) {
    ServeEnd(stretch);
    return false;
  }
  return true;
}

void ServeEnd(ServeStretch* stretch) {
  // Without this test, a stop with no serve under way would install handlers that were never
  // saved.
  if (!stretch->active) return;
  stretch->active = false;
  RestoreHandlers();
}
