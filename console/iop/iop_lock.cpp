/*
 * Builds a recursive lock from a mutex, a condition variable, an owner id and a depth. The mutex
 * is held only while owner and depth are read or changed, so a thread can own the IOP lock for
 * long without keeping the mutex. A thread about to block calls IopReleaseAll and later hands the
 * returned depth to IopReacquire.
 */
#include "console/iop/iop_lock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex lockMutex;
std::condition_variable lockFree;
std::thread::id owner;
int depth = 0;

}  // namespace

void IopLock() {
  std::unique_lock<std::mutex> guard(lockMutex);
  const auto me = std::this_thread::get_id();
  if (depth > 0 && owner == me) {
    ++depth;
    return;
  }
  lockFree.wait(guard, [] { return depth == 0; });
  owner = me;
  depth = 1;
}

void IopUnlock() {
  std::unique_lock<std::mutex> guard(lockMutex);
  // A thread that is not the owner changes nothing here.
  if (depth == 0 || owner != std::this_thread::get_id()) return;
  if (--depth == 0) {
    owner = std::thread::id();
    guard.unlock();
    lockFree.notify_one();
  }
}

int IopReleaseAll() {
  std::unique_lock<std::mutex> guard(lockMutex);
  if (depth == 0 || owner != std::this_thread::get_id()) return 0;
  const int held = depth;
  depth = 0;
  owner = std::thread::id();
  guard.unlock();
  lockFree.notify_one();
  return held;
}

void IopReacquire(int held) {
  if (held <= 0) return;
  std::unique_lock<std::mutex> guard(lockMutex);
  lockFree.wait(guard, [] { return depth == 0; });
  owner = std::this_thread::get_id();
  depth = held;
}

bool IopLockHeldByMe() {
  std::lock_guard<std::mutex> guard(lockMutex);
  return depth > 0 && owner == std::this_thread::get_id();
}
