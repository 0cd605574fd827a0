// The link of the network interface on a Linux tap device (needs /dev/net/tun).
#pragma once

#include <string>

struct netif;
struct pbuf;

// Opens the tap device and starts reading frames into the interface; false (with a
// message on stderr) when the device cannot be opened.
bool TapLinkStart(netif* interface, const std::string& deviceName);
void TapLinkStop();
// The interface's link output.
signed char TapLinkOutput(netif* interface, pbuf* frame);
