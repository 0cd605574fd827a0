// The EE's debug console.
#pragma once

int EeDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
