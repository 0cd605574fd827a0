// IOP memory and interrupt control.
#pragma once

constexpr int ALLOC_FIRST = 0;

// A block of size bytes of IOP memory, or null when none is free.
void* AllocSysMemory(int mode, int size, void* address);
int FreeSysMemory(void* block);

// Interrupts are suspended around calls into the memory allocator.
int CpuSuspendIntr(int* state);
int CpuResumeIntr(int state);
