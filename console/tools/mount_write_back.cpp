#include "console/tools/mount_write_back.h"

#include <chrono>
#include <condition_variable>
#include <thread>

#include "console/tools/mount_errors.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWriteBackSpacing = std::chrono::seconds(1);

struct WriteBacks {
  std::mutex deviceLock;
  std::condition_variable wake;  // waits on deviceLock
  MountedVolume* volume = nullptr;
  std::thread thread;
  bool stopping = false;
  bool pending = false;          // a closed file's changes wait for the thread
  bool failed = false;           // the last write-back failed; its changes are still waiting
  Clock::time_point last{};      // the last write-back
};
WriteBacks gWriteBacks;

// With the device lock held.
int WriteBackLocked() {
  gWriteBacks.pending = false;
  gWriteBacks.last = Clock::now();
  const int rc = VolumeWriteBack(*gWriteBacks.volume);
  gWriteBacks.failed = rc < 0;
  return rc < 0 ? HostErrorOf(rc) : 0;
}

void Run() {
  std::unique_lock<std::mutex> hold(gWriteBacks.deviceLock);
  while (!gWriteBacks.stopping) {
    if (!gWriteBacks.pending && !gWriteBacks.failed) {
      gWriteBacks.wake.wait(hold);
      continue;
    }
    const auto due = gWriteBacks.last + kWriteBackSpacing;
    if (Clock::now() < due) {
      gWriteBacks.wake.wait_until(hold, due);
      continue;
    }
    WriteBackLocked();  // a failure is tried again a second later, and reported at the end
  }
}

}  // namespace

std::mutex& MountDeviceLock() { return gWriteBacks.deviceLock; }

void StartWriteBacks(MountedVolume* volume) {
  gWriteBacks.volume = volume;
  gWriteBacks.stopping = false;
  gWriteBacks.last = Clock::now() - kWriteBackSpacing;
  gWriteBacks.thread = std::thread(Run);
}

int WriteBackAfterClose() {
  if (Clock::now() - gWriteBacks.last >= kWriteBackSpacing) return WriteBackLocked();
  // The thread is woken once for the changes of the coming second, not for each file.
  if (!gWriteBacks.pending) {
    gWriteBacks.pending = true;
    gWriteBacks.wake.notify_all();
  }
  return 0;
}

int WriteBackNow() { return WriteBackLocked(); }

bool StopWriteBacks() {
  {
    std::lock_guard<std::mutex> hold(gWriteBacks.deviceLock);
    gWriteBacks.stopping = true;
  }
  gWriteBacks.wake.notify_all();
  if (gWriteBacks.thread.joinable()) gWriteBacks.thread.join();
  std::lock_guard<std::mutex> hold(gWriteBacks.deviceLock);
  return WriteBackLocked() == 0;
}
