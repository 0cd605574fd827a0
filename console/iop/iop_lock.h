// The one IOP lock. The IOP has a single core: every IOP thread, and every EE call into
// the IOP (file services, memory-card calls, RPC), holds this lock while it runs, so the
// IOP's code sees one request at a time as it would on the console. It is recursive for
// the thread that holds it; a blocking wait gives it up entirely and takes it back.
#pragma once

void IopLock();
void IopUnlock();
// Gives the lock up entirely (all levels) and returns the depth held, for a wait.
int IopReleaseAll();
void IopReacquire(int depth);
bool IopLockHeldByMe();

struct IopLockGuard {
  IopLockGuard() { IopLock(); }
  ~IopLockGuard() { IopUnlock(); }
  IopLockGuard(const IopLockGuard&) = delete;
  IopLockGuard& operator=(const IopLockGuard&) = delete;
};
