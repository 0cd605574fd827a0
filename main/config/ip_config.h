// The network settings file "IPCONFIG.DAT": the console's address, netmask and gateway.
#pragma once

extern char ipAddress[16];
extern char ipNetmask[16];
extern char ipGateway[16];

// Reads KST:/IPCONFIG.DAT (when found) into the three texts and builds ifConfigArgs and
// netConfigText.
void ReadIpConfig();
// Splits a dotted address into at most four numbers; returns how many it found.
int SplitAddress(const char* text, int numbers[4]);
