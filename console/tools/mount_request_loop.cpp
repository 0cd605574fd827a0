#include "console/tools/mount_request_loop.h"

#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// After a request is answered the loop keeps asking for the next one this long before
// it sleeps. A host program copying many small files sends its next request within
// microseconds, and waking a thread that sleeps costs more than most requests (tens of
// microseconds on a virtual machine, several times per file); an idle mount sleeps.
constexpr auto kAwakeAfterRequest = std::chrono::microseconds(500);

}  // namespace

void ServeRequests(fuse* session) {
  fuse_session* requests = fuse_get_session(session);
  const int device = fuse_session_fd(requests);
  // Asking never waits; the loop waits in poll() once it has been idle long enough.
  fcntl(device, F_SETFL, fcntl(device, F_GETFL) | O_NONBLOCK);
  fuse_buf buffer{};
  auto lastRequest = Clock::now();
  while (!fuse_session_exited(requests)) {
    const int got = fuse_session_receive_buf(requests, &buffer);
    if (got == -EAGAIN) {
      if (Clock::now() - lastRequest < kAwakeAfterRequest) continue;
      // An unmount wakes poll() too (the device then reports an error), and a signal
      // interrupts it; either way the next ask ends the loop.
      pollfd ready{device, POLLIN, 0};
      poll(&ready, 1, -1);
      lastRequest = Clock::now();
      continue;
    }
    if (got == -EINTR) continue;
    if (got <= 0) break;  // 0: unmounted
    fuse_session_process_buf(requests, &buffer);
    lastRequest = Clock::now();
  }
  std::free(buffer.mem);
  fuse_session_reset(requests);
}
