// EE kernel services the program uses.
#pragma once

constexpr int WRITEBACK_DCACHE = 0;
constexpr int INVALIDATE_ICACHE = 2;

void FlushCache(int operation);
// Starts a program already in EE memory; does not return on the console.
int ExecPS2(void* entry, void* gp, int argc, char** argv);
// Loads and starts a program file; returns only on failure.
int LoadExecPS2(const char* path, int argc, char** argv);
// Leaves to the console's own browser.
void Exit(int code);
// Puts the calling thread to sleep until another wakes it; with no other thread the
// program halts here.
int SleepThread();
