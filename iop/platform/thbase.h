// IOP threads. The IOP has one core: exactly one IOP thread runs at a time, and a
// thread gives the processor up only where it blocks (delay, semaphore, socket wait).
#pragma once

struct iop_thread_t {
  unsigned int attr;
  unsigned int option;
  void (*thread)(void* arg);
  unsigned int stacksize;
  unsigned int priority;
};

int CreateThread(iop_thread_t* thread);  // thread id > 0, or negative
int StartThread(int threadId, void* arg);
int DelayThread(int microseconds);
int GetThreadId();
// Runs fn with the IOP given up, for host-level waits (sockets) inside an IOP thread.
void IopBlockingSection(void (*fn)(void* ctx), void* ctx);
