// IOP threads and memory in the model. Threads are host threads; each holds the IOP lock
// while it runs, so only one runs at a time. Memory blocks come from the host's heap.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "console/iop/iop_lock.h"
#include "iop/platform/sysmem.h"
#include "iop/platform/thbase.h"

namespace {

std::mutex threadsMutex;
std::vector<iop_thread_t> threads;  // thread id = index + 1

// Host threads of IOP threads. Those that have ended are joined when the process ends,
// before the IOP lock they last released is destroyed; those still waiting (servers of a
// module that is still resident) are left to the end of the process.
struct HostThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended;
};
std::vector<HostThread>* hostThreads = nullptr;

// Joins the threads that have ended (callers hold threadsMutex).
void JoinEnded() {
  for (auto it = hostThreads->begin(); it != hostThreads->end();) {
    if (it->ended->load()) {
      it->thread.join();
      it = hostThreads->erase(it);
    } else {
      ++it;
    }
  }
}

void JoinEndedThreads() {
  std::lock_guard<std::mutex> guard(threadsMutex);
  JoinEnded();
  for (HostThread& t : *hostThreads) t.thread.detach();
  hostThreads->clear();
}

}  // namespace

int CreateThread(iop_thread_t* thread) {
  if (thread == nullptr || thread->thread == nullptr) return -1;
  std::lock_guard<std::mutex> guard(threadsMutex);
  threads.push_back(*thread);
  return static_cast<int>(threads.size());
}

int StartThread(int threadId, void* arg) {
  iop_thread_t thread;
  {
    std::lock_guard<std::mutex> guard(threadsMutex);
    if (threadId < 1 || threadId > static_cast<int>(threads.size())) return -1;
    thread = threads[threadId - 1];
    if (hostThreads == nullptr) {
      hostThreads = new std::vector<HostThread>;
      std::atexit(JoinEndedThreads);
    }
    JoinEnded();
  }
  // The new thread runs at once, until it first blocks or ends, as a thread of higher
  // priority does on the IOP: the caller gives the IOP up and takes it back behind it.
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread host([thread, arg, entered, ended] {
    IopLock();
    entered->store(true);
    thread.thread(arg);
    IopUnlock();
    ended->store(true);
  });
  {
    std::lock_guard<std::mutex> guard(threadsMutex);
    hostThreads->push_back({std::move(host), ended});
  }
  const int depth = IopReleaseAll();
  while (!entered->load()) std::this_thread::yield();
  IopReacquire(depth);
  return 0;
}

int GetThreadId() {
  return static_cast<int>(std::hash<std::thread::id>()(std::this_thread::get_id()) & 0x7FFFFFFF);
}

void* AllocSysMemory(int, int size, void*) {
  return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

int FreeSysMemory(void* block) {
  std::free(block);
  return 0;
}

int CpuSuspendIntr(int* state) {
  if (state != nullptr) *state = 0;
  return 0;
}

int CpuResumeIntr(int) { return 0; }

// A delay gives the IOP up for its length.
int DelayThread(int microseconds) {
  const int depth = IopReleaseAll();
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds < 0 ? 0 : microseconds));
  IopReacquire(depth);
  return 0;
}

void IopBlockingSection(void (*fn)(void* ctx), void* ctx) {
  const int depth = IopReleaseAll();
  fn(ctx);
  IopReacquire(depth);
}
