/*
 * Keeps a list of callbacks with their arguments, without duplicates, and runs them in the order
 * they were added, all under the IOP lock.
 */
#include "console/iop/poweroff_iop.h"

#include <utility>
#include <vector>

#include "console/iop/iop_lock.h"
#include "iop/platform/poweroff_iop.h"

namespace {
std::vector<std::pair<PowerOffCallback, void*>> handlers;
}

int AddPowerOffHandler(PowerOffCallback callback, void* arg) {
  IopLockGuard lock;
  if (callback == nullptr) return -1;
  // A module started again after an IOP reset registers the same callback again.
  for (const auto& [known, knownArg] : handlers)
    if (known == callback && knownArg == arg) return 0;
  handlers.emplace_back(callback, arg);
  return 0;
}

void IopRunPowerOffHandlers() {
  IopLockGuard lock;
  // Runs over a copy, because a callback can re-enter the recursive lock and change handlers,
  // which would invalidate the loop.
  const auto pending = handlers;
  for (const auto& [callback, arg] : pending) callback(arg);
}

void IopClearPowerOffHandlers() {
  IopLockGuard lock;
  handlers.clear();
}
