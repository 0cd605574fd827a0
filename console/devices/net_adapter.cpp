// The stand-ins for the TCP/IP stack module and the network adapter driver: the stack
// is lwIP, started once per process; the adapter is a network interface of our own,
// configured from the driver's arguments (address, netmask, gateway) and linked to the
// host as console.ini says: "slirp" (the default, no privileges), "tap" or "none".
#include "console/devices/net_adapter.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

extern "C" {
#include "lwip/etharp.h"
#include "lwip/netif.h"
#include "lwip/pbuf.h"
#include "lwip/tcpip.h"
#include "netif/ethernet.h"
}

#include "console/console_model.h"
#include "console/devices/ftp_reach.h"
#include "console/devices/netif_slirp.h"
#include "console/devices/prompt_acks.h"
#include "console/devices/netif_tap.h"
#include "console/iop/standin_modules.h"
#include "iop/harbor/harbor.h"
#include "iop/platform/loadcore.h"

namespace {

// The port on the console's side of the FTP forward; the host's side comes from the settings.
constexpr int kFtpPort = 21;
constexpr uint16_t kMtu = 1500;

enum class LinkKind { None, Tap, Slirp };

// Never goes back to false: lwIP outlives module stops and restarts within the process.
bool stackStarted = false;
netif adapter{};
// Tells whether the interface is registered with lwIP, not whether its host link works. It is also
// true after a failed link start, so that BringInterfaceDown still removes the interface.
bool adapterUp = false;
LinkKind activeLink = LinkKind::None;
std::vector<std::string> adapterArguments;

signed char LinkOutput(netif* interface, pbuf* frame) {
  return activeLink == LinkKind::Tap ? TapLinkOutput(interface, frame)
                                     : SlirpLinkOutput(interface, frame);
}

// netif_add runs this while registering the interface. It leaves the interface down;
// BringInterfaceUp raises it once the host link exists. Outgoing IP packets pass through
// etharp_output, which finds the hardware address and hands the finished frame to LinkOutput.
err_t InitInterface(netif* interface) {
  interface->name[0] = 'k';
  interface->name[1] = 's';
  interface->mtu = kMtu;
  interface->hwaddr_len = 6;
  static const uint8_t kMac[6] = {0x02, 0x4B, 0x53, 0x54, 0x00, 0x01};
  std::memcpy(interface->hwaddr, kMac, sizeof kMac);
  interface->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_ETHERNET;
  interface->output = etharp_output;
  interface->linkoutput = LinkOutput;
  return ERR_OK;
}

// Leaves *out untouched on failure, so the caller can fill in a default. The result stays in
// network byte order, as lwIP's address fields expect.
bool ParseIpv4(const std::string& text, uint32_t* out) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  *out = address.s_addr;
  return true;
}

// The adapter's three address texts; defaults where one is missing or unreadable.
NetLinkConfig AddressesFrom(const std::vector<std::string>& arguments) {
  NetLinkConfig config{};
  const char* defaults[3] = {"192.168.0.10", "255.255.255.0", "192.168.0.1"};
  uint32_t* fields[3] = {&config.address, &config.netmask, &config.gateway};
  for (int i = 0; i < 3; ++i)
    if (i >= static_cast<int>(arguments.size()) || !ParseIpv4(arguments[i], fields[i]))
      ParseIpv4(defaults[i], fields[i]);
  return config;
}

std::vector<SlirpForward> ForwardsFor(const ConsoleSettings& settings) {
  std::vector<SlirpForward> forwards = {{settings.ftpHostPort, kFtpPort}};
  // Passive ports keep their number on both sides, because the client dials the number named in
  // the server's reply. A range of 50000 to 50002 adds three forwards; a first port of 0 adds
  // none.
  for (int port = settings.ftpPassiveFirst; port > 0 && port <= settings.ftpPassiveLast; ++port)
    forwards.push_back({port, port});
  return forwards;
}

// Does nothing when no interface is registered. lwIP lets go of the interface before the host link
// stops, and activeLink is cleared last because it tells which link to stop.
void BringInterfaceDown() {
  if (!adapterUp) return;
  LOCK_TCPIP_CORE();
  netif_set_link_down(&adapter);
  netif_set_down(&adapter);
  netif_remove(&adapter);
  UNLOCK_TCPIP_CORE();
  if (activeLink == LinkKind::Tap) TapLinkStop();
  if (activeLink == LinkKind::Slirp) SlirpLinkStop();
  ForgetFtpReach();
  activeLink = LinkKind::None;
  adapterUp = false;
}

// Needs a started stack and an unregistered adapter, since adding the same netif twice would
// damage lwIP's list. A setting other than "tap" or "slirp" means no network and counts as
// success. When the link fails, the interface stays registered but down, and the result is false.
bool BringInterfaceUp(const NetLinkConfig& config) {
  const ConsoleSettings& settings = CurrentConsoleSettings();
  const LinkKind kind = settings.network == "tap"     ? LinkKind::Tap
                        : settings.network == "slirp" ? LinkKind::Slirp
                                                      : LinkKind::None;
  if (kind == LinkKind::None) return true;
  ip4_addr_t address, netmask, gateway;
  address.addr = config.address;
  netmask.addr = config.netmask;
  gateway.addr = config.gateway;
  LOCK_TCPIP_CORE();
  netif_add(&adapter, &address, &netmask, &gateway, nullptr, InitInterface, tcpip_input);
  netif_set_default(&adapter);
  UNLOCK_TCPIP_CORE();
  const bool linked = kind == LinkKind::Tap ? TapLinkStart(&adapter, settings.tapName)
                                            : SlirpLinkStart(&adapter, config, ForwardsFor(settings));
  if (kind == LinkKind::Slirp) NoteFtpReach(settings, linked, linked ? SlirpFailedForwards() : std::vector<int>{});
  // Must be set before the interface is raised: lwIP then announces the address by ARP, and
  // LinkOutput picks the link from this value.
  activeLink = linked ? kind : LinkKind::None;
  adapterUp = true;
  if (linked) {
    LOCK_TCPIP_CORE();
    netif_set_up(&adapter);
    netif_set_link_up(&adapter);
    UNLOCK_TCPIP_CORE();
  }
  return linked;
}

void StackReady(void* done) { static_cast<std::promise<void>*>(done)->set_value(); }

}  // namespace

// Waits until lwIP's own thread reports that it is ready. The promise lives on this stack frame,
// so returning earlier would leave StackReady with a dangling pointer, and the core lock used
// elsewhere needs tcpip_init first.
void EnsureTcpipStack() {
  if (stackStarted) return;
  std::promise<void> done;
  tcpip_init(StackReady, &done);
  done.get_future().wait();
  stackStarted = true;
}

void DeliverFrameToStack(netif* interface, const void* frame, int length) {
  // lwIP lengths have 16 bits; 65536 would wrap to 0 in the casts below.
  if (interface == nullptr || length <= 0 || length > 0xFFFF) return;
  pbuf* buffer = pbuf_alloc(PBUF_RAW, static_cast<u16_t>(length), PBUF_RAM);
  if (buffer == nullptr) return;
  pbuf_take(buffer, frame, static_cast<u16_t>(length));
  // An accepted buffer belongs to lwIP from here on; a refused one is still ours to free.
  if (interface->input(buffer, interface) != ERR_OK) {
    pbuf_free(buffer);
    return;
  }
  RequestPromptAcknowledgements();
}

void StopNetworkModules() {
  // The FTP server stops first, while the interface under its connections still exists.
  HarborStop();
  BringInterfaceDown();
}

int TcpipStart(int, char**) {
  EnsureTcpipStack();
  return MODULE_RESIDENT_END;
}

int NetworkAdapterStart(int argc, char** argv) {
  // argv[0] is skipped, so argc must be at least 1.
  adapterArguments.assign(argv + 1, argv + argc);
  EnsureTcpipStack();
  // A repeated start replaces the earlier interface and its addresses. The module stays resident
  // even if the link cannot be made.
  BringInterfaceDown();
  BringInterfaceUp(AddressesFrom(adapterArguments));
  return MODULE_RESIDENT_END;
}

const std::vector<std::string>& NetworkAdapterArguments() { return adapterArguments; }

// The FTP server module with the console's settings for it: the login, the idle
// time-out, and behind the user-space network the forwarded passive ports and the
// address its replies name. They are handed over here, not through the module's
// argument block, so that they never show in the module log.
int HarborModuleStart(int argc, char** argv) {
  const ConsoleSettings& settings = CurrentConsoleSettings();
  std::vector<std::string> texts(argv, argv + argc);
  const std::string range =
      std::to_string(settings.ftpPassiveFirst) + "-" + std::to_string(settings.ftpPassiveLast);
  // Each insertion goes right after the module name, so later ones end up in front and the
  // caller's own arguments come last: name, -announce, -pasv, -user and so on.
  texts.insert(texts.begin() + 1, {"-user", settings.ftpUser, "-pass", settings.ftpPassword,
                                   "-timeout", std::to_string(settings.ftpIdleTimeout),
                                   "-logintimeout", std::to_string(settings.ftpLoginTimeout)});
  // This is the range ForwardsFor opens, so the server offers only ports that are forwarded.
  if (settings.ftpPassiveFirst > 0) texts.insert(texts.begin() + 1, {"-pasv", range});
  if (settings.network == "slirp") texts.insert(texts.begin() + 1, {"-announce", "127.0.0.1"});
  std::vector<char*> pointers;
  // Pointers are taken only after the last insertion, since growing the vector would move the
  // strings.
  for (std::string& text : texts) pointers.push_back(text.data());
  return HarborStart(static_cast<int>(pointers.size()), pointers.data());
}
