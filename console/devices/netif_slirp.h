// The link of the network interface on libslirp, a user-space NAT: no privileges are
// needed, and host ports on 127.0.0.1 are forwarded to the console's address.
#pragma once

#include <vector>

#include "console/devices/net_adapter.h"

struct netif;
struct pbuf;

struct SlirpForward {
  int hostPort;   // on 127.0.0.1
  int guestPort;  // on the console's address
};

bool SlirpLinkStart(netif* interface, const NetLinkConfig& config,
                    const std::vector<SlirpForward>& forwards);
void SlirpLinkStop();
// The host ports of the last start's forwards that could not be forwarded (in use).
std::vector<int> SlirpFailedForwards();
signed char SlirpLinkOutput(netif* interface, pbuf* frame);
