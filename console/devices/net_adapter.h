// The network adapter stand-in: the TCP/IP stack (lwIP) and one network interface of our
// own on it, linked to the host by a tap device or by a user-space NAT (libslirp), as
// the console settings choose.
#pragma once

#include <cstdint>

struct netif;

// What a link backend hands frames to, and what it is given to start.
struct NetLinkConfig {
  uint32_t address, netmask, gateway;  // network byte order, from the adapter's arguments
};

// Hands one received Ethernet frame to the stack, in a buffer of exactly its size.
void DeliverFrameToStack(netif* interface, const void* frame, int length);

// Makes sure the stack runs (started once per process; an IOP reset does not stop it).
void EnsureTcpipStack();
// Takes the FTP server, the interface and its link down (an IOP reset does it).
void StopNetworkModules();
