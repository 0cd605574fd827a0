// Frames between a Linux tap device and the stack. The device is created in the network
// namespace of this process; its host side is configured by whoever owns that namespace.
#include "console/devices/netif_tap.h"

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern "C" {
#include "lwip/netif.h"
#include "lwip/pbuf.h"
}

#include "console/devices/net_adapter.h"

namespace {

// Both directions use stack buffers of this size plus 64 bytes, so a frame slightly above the
// usual maximum still fits.
constexpr int kMaxFrame = 1518;
int tapDevice = -1;
std::thread reader;
std::atomic<bool> stopping{false};

// Runs on the reader thread. The 100 ms poll timeout bounds how long TapLinkStop waits, because
// the stop flag is looked at only between polls; a timeout and a poll error both just go round
// again.
void ReadFrames(netif* interface) {
  unsigned char frame[kMaxFrame + 64];
  while (!stopping.load()) {
    pollfd entry{tapDevice, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    const ssize_t got = read(tapDevice, frame, sizeof frame);
    if (got > 0) DeliverFrameToStack(interface, frame, static_cast<int>(got));
  }
}

}  // namespace

bool TapLinkStart(netif* interface, const std::string& deviceName) {
  const int device = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (device < 0) {
    std::fprintf(stderr, "kestrel: cannot open /dev/net/tun for the tap network (%s); it needs root\n",
                 std::strerror(errno));
    return false;
  }
  ifreq request{};
  // Without IFF_NO_PI the kernel would put a packet-information header before each frame, and the
  // stack would take it for the Ethernet header.
  request.ifr_flags = IFF_TAP | IFF_NO_PI;
  std::snprintf(request.ifr_name, IFNAMSIZ, "%s", deviceName.c_str());
  if (ioctl(device, TUNSETIFF, &request) < 0) {
    std::fprintf(stderr, "kestrel: cannot create the tap device %s: %s\n", deviceName.c_str(),
                 std::strerror(errno));
    close(device);
    return false;
  }
  // Set before the thread starts, since ReadFrames polls this variable from its first pass.
  tapDevice = device;
  stopping.store(false);
  reader = std::thread(ReadFrames, interface);
  return true;
}

void TapLinkStop() {
  if (tapDevice < 0) return;
  stopping.store(true);
  // The join comes before the close, so the reader cannot poll a descriptor that is closed or
  // already reused.
  if (reader.joinable()) reader.join();
  close(tapDevice);
  tapDevice = -1;
}

// The stack may hand over a chain of buffers. It is flattened first because a tap device takes one
// write as one frame.
signed char TapLinkOutput(netif*, pbuf* frame) {
  unsigned char buffer[kMaxFrame + 64];
  if (frame->tot_len > sizeof buffer) return ERR_BUF;
  const u16_t length = pbuf_copy_partial(frame, buffer, frame->tot_len, 0);
  if (tapDevice < 0 || write(tapDevice, buffer, length) != length) return ERR_IF;
  return ERR_OK;
}
