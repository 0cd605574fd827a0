// The EE timer 0 and interrupt calls the millisecond clock uses. Timer 0 counts at the
// bus clock divided by 256 (mode 0x282), 16 bits wide; its overflow raises interrupt 9.
#pragma once

#include <cstdint>

constexpr int kINTC_TIM0 = 9;
constexpr uint32_t kT_MODE_CLKS_BUSCLK_256 = 0x002;
constexpr uint32_t kT_MODE_CUE = 0x080;    // counting enabled
constexpr uint32_t kT_MODE_OVFE = 0x200;   // overflow interrupt enabled
constexpr uint32_t kT_MODE_OVFF = 0x800;   // overflow flag; written back to acknowledge
constexpr double kTimer0TicksPerMilli = 576.0;

// Timer 0's registers.
uint32_t T0_MODE_Read();
void T0_MODE_Write(uint32_t mode);
uint32_t T0_COUNT_Read();
void T0_COUNT_Write(uint32_t count);

// Interrupt handlers: a handler returns non-zero to stop the chain.
using IntcHandler = int (*)(int cause);
int AddIntcHandler(int cause, IntcHandler handler, int next);
int RemoveIntcHandler(int cause, int handlerId);
int EnableIntc(int cause);
int DisableIntc(int cause);
