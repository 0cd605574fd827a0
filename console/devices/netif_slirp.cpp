// Frames between the stack and libslirp. libslirp is not thread-safe: every call into it
// holds one lock, taken by the stack's thread (frames out) and by the link's own thread
// (host sockets and timers).
#include "console/devices/netif_slirp.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include <libslirp.h>

extern "C" {
#include "lwip/netif.h"
#include "lwip/pbuf.h"
}

namespace {

constexpr int kMaxFrame = 1518;

struct SlirpTimer {
  SlirpTimerCb callback;
  void* opaque;
  int64_t expireMs;  // -1: not armed
};

std::mutex slirpLock;
Slirp* slirp = nullptr;
netif* linkInterface = nullptr;
std::vector<SlirpTimer*> timers;
std::vector<pollfd> pollEntries;
std::thread loop;
std::atomic<bool> stopping{false};
// Wakes the link's thread when a short frame from the stack went in: an acknowledgement
// may have opened the window for bytes that wait on a host socket, which only that
// thread reads. (The payload of a data frame goes to its host socket inside slirp_input.)
constexpr int kAcknowledgementFrameMax = 128;
int wakePipe[2] = {-1, -1};
std::atomic<bool> wakePending{false};

void Wake() {
  const char byte = 0;
  if (wakePending.exchange(true)) return;
  if (wakePipe[1] >= 0 && write(wakePipe[1], &byte, 1) < 0) {
    // Full: the thread is woken already.
  }
}

// Emptied before the pending mark is cleared: a wake that comes in between is not
// needed, since the thread goes on to serve libslirp at once.
void DrainWakes() {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  wakePending.store(false);
}

int64_t ClockNs(void*) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

ssize_t SendToStack(const void* frame, size_t length, void*) {
  if (length > kMaxFrame) return 0;
  DeliverFrameToStack(linkInterface, frame, static_cast<int>(length));
  return static_cast<ssize_t>(length);
}

void GuestError(const char* message, void*) { std::fprintf(stderr, "kestrel: slirp: %s\n", message); }

void* TimerNew(SlirpTimerCb callback, void* callbackOpaque, void*) {
  auto* timer = new SlirpTimer{callback, callbackOpaque, -1};
  timers.push_back(timer);
  return timer;
}

void TimerFree(void* timer, void*) {
  timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
  delete static_cast<SlirpTimer*>(timer);
}

void TimerMod(void* timer, int64_t expireMs, void*) { static_cast<SlirpTimer*>(timer)->expireMs = expireMs; }
void RegisterPollFd(int, void*) {}
void UnregisterPollFd(int, void*) {}
void Notify(void*) {}

int AddPoll(int fd, int events, void*) {
  short wanted = 0;
  if (events & SLIRP_POLL_IN) wanted |= POLLIN;
  if (events & SLIRP_POLL_OUT) wanted |= POLLOUT;
  if (events & SLIRP_POLL_PRI) wanted |= POLLPRI;
  pollEntries.push_back(pollfd{fd, wanted, 0});
  return static_cast<int>(pollEntries.size()) - 1;
}

int GetRevents(int index, void*) {
  if (index < 0 || index >= static_cast<int>(pollEntries.size())) return 0;
  const short got = pollEntries[index].revents;
  int events = 0;
  if (got & POLLIN) events |= SLIRP_POLL_IN;
  if (got & POLLOUT) events |= SLIRP_POLL_OUT;
  if (got & POLLPRI) events |= SLIRP_POLL_PRI;
  if (got & POLLERR) events |= SLIRP_POLL_ERR;
  if (got & POLLHUP) events |= SLIRP_POLL_HUP;
  return events;
}

void RunExpiredTimers() {
  const int64_t nowMs = ClockNs(nullptr) / 1000000;
  // A callback may re-arm or free timers: take the due ones first.
  std::vector<SlirpTimer*> due;
  for (SlirpTimer* timer : timers)
    if (timer->expireMs >= 0 && timer->expireMs <= nowMs) due.push_back(timer);
  for (SlirpTimer* timer : due) {
    if (std::find(timers.begin(), timers.end(), timer) == timers.end()) continue;
    timer->expireMs = -1;
    timer->callback(timer->opaque);
  }
}

void Loop() {
  while (!stopping.load()) {
    uint32_t timeoutMs = 50;
    {
      std::lock_guard<std::mutex> guard(slirpLock);
      pollEntries.clear();
      slirp_pollfds_fill(slirp, &timeoutMs, AddPoll, nullptr);
    }
    std::vector<pollfd> entries = pollEntries;
    entries.push_back(pollfd{wakePipe[0], POLLIN, 0});
    const int ready = poll(entries.data(), entries.size(), std::min<uint32_t>(timeoutMs, 50));
    if (entries.back().revents & POLLIN) DrainWakes();
    entries.pop_back();
    std::lock_guard<std::mutex> guard(slirpLock);
    pollEntries = entries;
    slirp_pollfds_poll(slirp, ready < 0 ? 1 : 0, GetRevents, nullptr);
    RunExpiredTimers();
  }
}

const SlirpCb kCallbacks = {SendToStack, GuestError,     ClockNs,          TimerNew, TimerFree,
                            TimerMod,    RegisterPollFd, UnregisterPollFd, Notify,   nullptr,
                            nullptr};

in_addr Address(uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  return address;
}

// libslirp writes to its host sockets with plain send(): a client that resets its
// connection while the console still sends to it would raise SIGPIPE and end the whole
// console model. Ignored, the write fails with EPIPE and libslirp closes that connection.
// A handler someone else installed is left in place.
void IgnoreBrokenPipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    signal(SIGPIPE, SIG_IGN);
}

std::vector<int> failedForwards;  // host ports the last start could not forward
// libslirp listens on each forwarded port with a backlog of one: when several clients
// connect at once the host drops their handshakes, and a client whose retries are
// dropped too waits many seconds before it is even accepted. Right after the forwards
// are set up the only sockets libslirp polls are their listeners; each is given the
// host's full backlog, so every client is accepted and answered at once.
void WidenForwardBacklogs() {
  uint32_t unusedTimeout = 0;
  pollEntries.clear();
  slirp_pollfds_fill(slirp, &unusedTimeout, AddPoll, nullptr);
  for (const pollfd& entry : pollEntries) {
    int listening = 0;
    socklen_t length = sizeof listening;
    if (getsockopt(entry.fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening)
      listen(entry.fd, SOMAXCONN);
  }
  pollEntries.clear();
}

// The highest host address of the console's network that neither the console nor the
// gateway uses.
uint32_t UnusedHostAddress(const NetLinkConfig& config) {
  const uint32_t network = ntohl(config.address & config.netmask);
  const uint32_t last = network | ~ntohl(config.netmask);
  uint32_t candidate = last - 1;
  while (candidate > network + 1 &&
         (htonl(candidate) == config.address || htonl(candidate) == config.gateway))
    --candidate;
  return htonl(candidate);
}

}  // namespace

bool SlirpLinkStart(netif* interface, const NetLinkConfig& config,
                    const std::vector<SlirpForward>& forwards) {
  SlirpConfig settings{};
  settings.version = 1;
  // The console may open connections out: the FTP server's active mode connects to its
  // client, and a client on this PC is seen behind the network's gateway, which libslirp
  // maps to 127.0.0.1. Nothing on the console connects anywhere else: the FTP server
  // connects only to the peer of the control connection (the gateway, that is this PC).
  settings.restricted = 0;
  settings.in_enabled = true;
  settings.vnetwork = Address(config.address & config.netmask);
  settings.vnetmask = Address(config.netmask);
  settings.vhost = Address(config.gateway);
  settings.vdhcp_start = Address(config.address);
  // Not the gateway: libslirp sends connections to its name server to the host's
  // resolver, and the console's active-mode connections to the gateway must reach this
  // PC. DNS is off; the name server only needs an address of its own in the network.
  settings.vnameserver = Address(UnusedHostAddress(config));
  settings.disable_dns = true;
  settings.disable_dhcp = true;
  IgnoreBrokenPipes();
  std::lock_guard<std::mutex> guard(slirpLock);
  linkInterface = interface;
  slirp = slirp_new(&settings, &kCallbacks, nullptr);
  if (slirp == nullptr) {
    std::fprintf(stderr, "kestrel: the user-space network could not be set up\n");
    return false;
  }
  const in_addr loopback = Address(htonl(INADDR_LOOPBACK));
  // A host port another program holds cannot be forwarded; the caller says what that
  // means for the server behind it.
  failedForwards.clear();
  for (const SlirpForward& forward : forwards)
    if (slirp_add_hostfwd(slirp, 0, loopback, forward.hostPort, Address(config.address),
                          forward.guestPort) < 0)
      failedForwards.push_back(forward.hostPort);
  WidenForwardBacklogs();
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    slirp_cleanup(slirp);
    slirp = nullptr;
    return false;
  }
  stopping.store(false);
  loop = std::thread(Loop);
  return true;
}

std::vector<int> SlirpFailedForwards() {
  std::lock_guard<std::mutex> guard(slirpLock);
  return failedForwards;
}

void SlirpLinkStop() {
  if (slirp == nullptr) return;
  stopping.store(true);
  if (loop.joinable()) loop.join();
  std::lock_guard<std::mutex> guard(slirpLock);
  slirp_cleanup(slirp);
  slirp = nullptr;
  for (SlirpTimer* timer : timers) delete timer;
  timers.clear();
  for (int& fd : wakePipe) {
    close(fd);
    fd = -1;
  }
  linkInterface = nullptr;
}

signed char SlirpLinkOutput(netif*, pbuf* frame) {
  unsigned char buffer[kMaxFrame + 64];
  if (frame->tot_len > sizeof buffer) return ERR_BUF;
  const u16_t length = pbuf_copy_partial(frame, buffer, frame->tot_len, 0);
  std::lock_guard<std::mutex> guard(slirpLock);
  if (slirp != nullptr) slirp_input(slirp, buffer, length);
  if (length <= kAcknowledgementFrameMax) Wake();
  return ERR_OK;
}
