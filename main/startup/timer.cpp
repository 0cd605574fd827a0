#include "main/startup/timer.h"

#include "main/platform/timer.h"

namespace {

volatile uint64_t overflowCount = 0;
int handlerId = -1;

int OverflowHandler(int) {
  overflowCount = overflowCount + 1;
  T0_MODE_Write(T0_MODE_Read() | kT_MODE_OVFF);  // acknowledge the overflow
  return -1;
}

}  // namespace

void TimerStart() {
  T0_MODE_Write(0);
  if (handlerId >= 0) RemoveIntcHandler(kINTC_TIM0, handlerId);  // started twice at start-up
  handlerId = AddIntcHandler(kINTC_TIM0, OverflowHandler, 0);
  EnableIntc(kINTC_TIM0);
  T0_COUNT_Write(0);
  T0_MODE_Write(kT_MODE_CLKS_BUSCLK_256 | kT_MODE_CUE | kT_MODE_OVFE);
  overflowCount = 0;
}

int64_t TimerNow() {
  const uint32_t count = T0_COUNT_Read() & 0xFFFF;
  const uint64_t ticks = (overflowCount << 16) | count;
  // Whole milliseconds from a double-precision quotient: a single-precision one loses
  // millisecond steps after a few hours of running.
  return static_cast<int64_t>(ticks / kTimer0TicksPerMilli);
}

void TimerStop() {
  T0_MODE_Write(0);
  if (handlerId >= 0) {
    DisableIntc(kINTC_TIM0);
    RemoveIntcHandler(kINTC_TIM0, handlerId);
    handlerId = -1;
  }
  overflowCount = 0;
}
