/*
 * Derives the count from elapsed clock time instead of running a counter, and raises overflow
 * interrupts at the moment the count is read. One static state holds a starting count and the
 * clock at that moment, which Restart renews. The handler runs only when it is installed, its
 * cause is enabled and the mode has the overflow bit set.
 */
#include "console/ee/timer_standin.h"

#include <cstdint>

#include "console/clock.h"
#include "main/platform/timer.h"

namespace {

struct Timer0 {
  uint32_t mode = 0;
  uint64_t startTicks = 0;   // count when counting (re)started
  uint64_t startMillis = 0;  // clock then
  uint64_t delivered = 0;    // overflows handed to the handler
  IntcHandler handler = nullptr;
  bool enabled = false;
  int nextId = 1;
  int handlerId = 0;
  bool inHandler = false;
  uint64_t reads = 0;
};

Timer0& T() {
  static Timer0 timer;
  return timer;
}

bool Counting() { return (T().mode & kT_MODE_CUE) != 0; }

uint64_t Ticks() {
  if (!Counting()) return T().startTicks;
  return T().startTicks +
         (ConsoleMillis() - T().startMillis) * static_cast<uint64_t>(kTimer0TicksPerMilli);
}

void Restart(uint64_t ticks) {
  T().startTicks = ticks;
  T().startMillis = ConsoleMillis();
  T().delivered = ticks >> 16;
}

}  // namespace

uint32_t T0_MODE_Read() { return T().mode; }

void T0_MODE_Write(uint32_t mode) {
  mode &= ~kT_MODE_OVFF;  // writing the flag back only acknowledges an overflow
  const bool wasCounting = Counting();
  // Taken before the mode changes, because Ticks depends on it; the count then carries over a stop
  // or a start.
  const uint64_t now = Ticks();
  T().mode = mode;
  if (wasCounting != Counting()) Restart(now);
}

uint32_t T0_COUNT_Read() {
  Timer0& t = T();
  ++t.reads;
  const uint64_t ticks = Ticks();
  // At 140000 ticks two overflows have passed: with none delivered, the handler runs twice and the
  // read returns 8928.
  const uint64_t overflows = ticks >> 16;
  if (!t.inHandler && (t.mode & kT_MODE_OVFE) && t.enabled && t.handler != nullptr) {
    // Keeps a handler that reads the count from being called again inside itself.
    t.inHandler = true;
    while (t.delivered < overflows) {
      ++t.delivered;
      t.handler(kINTC_TIM0);
    }
    t.inHandler = false;
  }
  // Overflows that passed with no active handler count as delivered, so enabling one later does
  // not replay them.
  t.delivered = overflows > t.delivered ? overflows : t.delivered;
  return static_cast<uint32_t>(ticks & 0xFFFF);
}

void T0_COUNT_Write(uint32_t count) { Restart(count & 0xFFFF); }

int AddIntcHandler(int cause, IntcHandler handler, int) {
  if (cause != kINTC_TIM0 || handler == nullptr) return -1;
  T().handler = handler;
  T().handlerId = T().nextId++;
  return T().handlerId;
}

int RemoveIntcHandler(int cause, int handlerId) {
  if (cause != kINTC_TIM0 || handlerId != T().handlerId) return -1;
  T().handler = nullptr;
  T().handlerId = 0;
  return 0;
}

int EnableIntc(int cause) {
  if (cause != kINTC_TIM0) return 0;
  T().enabled = true;
  return 1;
}

int DisableIntc(int cause) {
  if (cause != kINTC_TIM0) return 0;
  T().enabled = false;
  return 1;
}

void TimerStandinReset() { T() = Timer0{}; }
uint64_t TimerStandinCountReads() { return T().reads; }
