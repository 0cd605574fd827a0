// The power-off handler's service for IOP modules: a callback run when the console is
// being switched off, so that a driver can put its device to rest first.
#pragma once

using PowerOffCallback = void (*)(void* arg);

// Registers a callback; callbacks run in the order they were added. 0 on success.
int AddPowerOffHandler(PowerOffCallback callback, void* arg);
