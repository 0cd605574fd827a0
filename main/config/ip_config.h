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

// The three texts and their argument block for the network adapter driver: each text
// followed by a NUL, and the block's length.
extern char ifConfigArgs[48];
extern int ifConfigArgsLength;
// "Net Config:  address netmask gateway", each left-aligned in 15 columns.
extern char netConfigText[128];

// Where a save writes: the KST:/IPCONFIG.DAT found, else "mc0:/SYS-CONF/IPCONFIG.DAT".
// true when the file was found.
bool IpConfigSavePath(char* path);
// Writes "address netmask gateway\n\r" to IPCONFIG.DAT, keeping what the old file held
// from its first NUL byte on; message (at least 1025 bytes) gets "Saved PATH" or
// "Saved Failed". A write that comes up short puts the old content back.
void SaveIpConfig(char* message);
