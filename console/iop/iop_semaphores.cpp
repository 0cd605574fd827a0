// IOP semaphores. A wait that would block gives the IOP lock up while it waits, so the
// IOP thread that signals can run.
#include <condition_variable>
#include <map>
#include <mutex>

#include "console/iop/iop_lock.h"
#include "iop/platform/thsemap.h"

namespace {
// Guards the counts only. No thread waits for the IOP lock while holding it.
std::mutex semaMutex;
std::condition_variable semaChanged;
std::map<int, int> semaCounts;
int nextSema = 1;
}  // namespace

int CreateSema(iop_sema_t* sema) {
  std::lock_guard<std::mutex> guard(semaMutex);
  const int id = nextSema++;
  semaCounts[id] = sema == nullptr ? 0 : sema->initial;
  return id;
}

int DeleteSema(int semaId) {
  std::lock_guard<std::mutex> guard(semaMutex);
  return semaCounts.erase(semaId) == 1 ? 0 : -1;
}

int SignalSema(int semaId) {
  std::lock_guard<std::mutex> guard(semaMutex);
  auto found = semaCounts.find(semaId);
  if (found == semaCounts.end()) return -1;
  ++found->second;
  // One condition variable serves all semaphores, so waking a single thread could pick a waiter of
  // another semaphore and leave the right one asleep.
  semaChanged.notify_all();
  return 0;
}

int PollSema(int semaId) {
  std::lock_guard<std::mutex> guard(semaMutex);
  auto found = semaCounts.find(semaId);
  if (found == semaCounts.end() || found->second <= 0) return -1;
  --found->second;
  return 0;
}

int WaitSema(int semaId) {
  // A count that is already positive is taken without giving up the IOP lock.
  if (PollSema(semaId) == 0) return 0;
  // Depth stays 0 for a caller outside the IOP lock, which then takes no lock on the way out.
  const int depth = IopLockHeldByMe() ? IopReleaseAll() : 0;
  int result = 0;
  {
    std::unique_lock<std::mutex> guard(semaMutex);
    semaChanged.wait(guard, [&] {
      auto found = semaCounts.find(semaId);
      return found == semaCounts.end() || found->second > 0;
    });
    auto found = semaCounts.find(semaId);
    if (found == semaCounts.end()) result = -1;
    else --found->second;
  }
  // Done after semaMutex is released: a thread holding the IOP lock may be waiting for semaMutex
  // in SignalSema, and the two would block each other.
  if (depth > 0) IopReacquire(depth);
  return result;
}
