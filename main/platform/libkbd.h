// The USB keyboard client: the keyboard driver's device "usbkbd:dev" read through the
// file services, with the driver's device controls. Values are the driver's.
#pragma once

#include <cstdint>

constexpr const char* PS2KBD_DEVFILE = "usbkbd:dev";

// Read modes: characters (special keys as escape followed by their code) or raw key
// events.
constexpr uint32_t PS2KBD_READMODE_NORMAL = 1;
constexpr uint32_t PS2KBD_READMODE_RAW = 2;

constexpr uint32_t PS2KBD_BLOCKING = 1;
constexpr uint32_t PS2KBD_NONBLOCKING = 0;

// Device controls of "usbkbd:dev".
constexpr int PS2KBD_IOCTL_SETREADMODE = 1;
constexpr int PS2KBD_IOCTL_SETLEDS = 2;
constexpr int PS2KBD_IOCTL_SETMUTE = 3;
constexpr int PS2KBD_IOCTL_SETKEYMAP = 4;      // 768 bytes: plain, shifted, caps-lock
constexpr int PS2KBD_IOCTL_SETCTRLMAP = 5;     // 256 bytes
constexpr int PS2KBD_IOCTL_SETALTMAP = 6;      // 256 bytes
constexpr int PS2KBD_IOCTL_SETSPECIALMAP = 7;  // 256 bytes
constexpr int PS2KBD_IOCTL_SETBLOCKMODE = 8;
constexpr int PS2KBD_IOCTL_FLUSHBUFFER = 9;
constexpr int PS2KBD_IOCTL_RESETKEYMAP = 10;

constexpr int PS2KBD_KEYMAP_SIZE = 256;

// Opens the keyboard device for the client; 1 on success, 0 on failure.
int PS2KbdInit();
// Reads one character into *key; 1 when one was read, 0 when none was waiting.
int PS2KbdRead(char* key);
int PS2KbdSetReadmode(uint32_t readMode);
int PS2KbdSetBlockingMode(uint32_t blockingMode);
int PS2KbdFlushBuffer();
int PS2KbdClose();
