// The EE's power-off client.
#pragma once

using poweroff_callback = void (*)(void* arg);

int poweroffInit();
void poweroffSetCallback(poweroff_callback callback, void* arg);
// Asks the power-off module to switch the console off.
void poweroffShutdown();
