/*
 * Stands in for a USB keyboard driver and its client. Key presses, typed text and special codes
 * become bytes in one queue; the usbkbd device hands them out through KbdRead, and the PS2Kbd
 * functions fetch them through the fio calls. Both sides share the single Keyboard from K(), which
 * holds the maps, queue, caps lock and client descriptor. Ps2KbdStart registers the device and so
 * comes before PS2KbdInit, and the functions that feed the queue from outside take the I/O lock.
 */
#include "console/devices/kbd_standin.h"

#include <cstring>
#include <deque>

#include "console/iop/iop_lock.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"
#include "main/platform/fileio.h"
#include "main/platform/libkbd.h"

namespace {

constexpr int kBufferLimit = 4096;

// The driver's built-in maps for a US keyboard, indexed by USB usage code.
struct Maps {
  uint8_t keys[3][256] = {};  // plain, shifted, caps lock
  uint8_t special[256] = {};
  uint8_t control[256] = {};
  // Empty in the built-in maps, so Alt falls back to the ordinary keys until a client sets a map.
  uint8_t alternate[256] = {};
};

Maps BuiltinMaps() {
  Maps m;
  // Usage 0x04 is A, so Ctrl+C, usage 0x06, gives control code 3. Caps lock shifts letters only,
  // which is why digits and signs repeat their plain value in the third table.
  for (int i = 0; i < 26; ++i) {
    m.keys[0][0x04 + i] = static_cast<uint8_t>('a' + i);
    m.keys[1][0x04 + i] = static_cast<uint8_t>('A' + i);
    m.keys[2][0x04 + i] = static_cast<uint8_t>('A' + i);
    m.control[0x04 + i] = static_cast<uint8_t>(1 + i);
  }
  const char* plain = "1234567890";
  const char* shifted = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    m.keys[0][0x1E + i] = m.keys[2][0x1E + i] = static_cast<uint8_t>(plain[i]);
    m.keys[1][0x1E + i] = static_cast<uint8_t>(shifted[i]);
  }
  struct Pair {
    int usage;
    char plain, shifted;
  };
  const Pair signs[] = {{0x2D, '-', '_'}, {0x2E, '=', '+'}, {0x2F, '[', '{'}, {0x30, ']', '}'},
                        {0x31, '\\', '|'}, {0x33, ';', ':'}, {0x34, '\'', '"'}, {0x35, '`', '~'},
                        {0x36, ',', '<'}, {0x37, '.', '>'}, {0x38, '/', '?'}, {0x2C, ' ', ' '},
                        {0x28, 10, 10},   {0x2B, 9, 9},     {0x2A, 7, 7},     {0x54, '/', '/'},
                        {0x55, '*', '*'}, {0x56, '-', '-'}, {0x57, '+', '+'}, {0x58, 10, 10}};
  for (const Pair& p : signs) {
    m.keys[0][p.usage] = m.keys[2][p.usage] = static_cast<uint8_t>(p.plain);
    m.keys[1][p.usage] = static_cast<uint8_t>(p.shifted);
  }
  // Special keys: F1 to F12 send 1 to 12, then the navigation keys; the keypad's
  // navigation keys send the same codes.
  for (int i = 0; i < 12; ++i) m.special[0x3A + i] = static_cast<uint8_t>(1 + i);
  const int nav[][2] = {{0x29, 27}, {0x49, 35}, {0x4A, 36}, {0x4B, 37}, {0x4C, 38},
                        {0x4D, 39}, {0x4E, 40}, {0x4F, 41}, {0x50, 42}, {0x51, 43},
                        {0x52, 44}, {0x59, 39}, {0x5A, 43}, {0x5B, 40}, {0x5C, 42},
                        {0x5E, 41}, {0x5F, 36}, {0x60, 44}, {0x61, 37}, {0x62, 35},
                        {0x63, 38}};
  for (const auto& n : nav) m.special[n[0]] = static_cast<uint8_t>(n[1]);
  return m;
}

struct Keyboard {
  Maps maps = BuiltinMaps();
  std::deque<uint8_t> buffer;
  bool registered = false;
  bool capsLock = false;
  int clientFd = -1;
};

Keyboard& K() {
  static Keyboard keyboard;
  return keyboard;
}

void Push(uint8_t c) {
  // A full queue drops the new byte and keeps the older ones.
  if (static_cast<int>(K().buffer.size()) < kBufferLimit) K().buffer.push_back(c);
}

int KbdInit(iop_device_t*) { return 0; }
int KbdDeinit(iop_device_t*) {
  K().registered = false;
  return 0;
}

int KbdOpen(iop_file_t*, const char* name, int, int) {
  return std::strcmp(name, "dev") == 0 ? 0 : -IO_ENOENT;
}

int KbdClose(iop_file_t*) { return 0; }

// Does not wait: returns what is queued, up to size, and 0 when the queue is empty. Bytes leave in
// the order they came.
int KbdRead(iop_file_t*, void* buf, int size) {
  uint8_t* out = static_cast<uint8_t*>(buf);
  int n = 0;
  while (n < size && !K().buffer.empty()) {
    out[n++] = K().buffer.front();
    K().buffer.pop_front();
  }
  return n;
}

int KbdIoctl(iop_file_t*, int cmd, void* data) {
  Maps& m = K().maps;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  switch (cmd) {
    case PS2KBD_IOCTL_SETKEYMAP:
      if (in == nullptr) return -IO_EINVAL;
      // Copies all three tables, 768 bytes, so the caller's block must be that long: plain,
      // shifted, then caps lock.
      std::memcpy(m.keys, in, sizeof m.keys);
      return 0;
    case PS2KBD_IOCTL_SETSPECIALMAP:
    case PS2KBD_IOCTL_SETCTRLMAP:
    case PS2KBD_IOCTL_SETALTMAP: {
      if (in == nullptr) return -IO_EINVAL;
      uint8_t* target = cmd == PS2KBD_IOCTL_SETSPECIALMAP ? m.special
                        : cmd == PS2KBD_IOCTL_SETCTRLMAP  ? m.control
                                                          : m.alternate;
      std::memcpy(target, in, PS2KBD_KEYMAP_SIZE);
      return 0;
    }
    case PS2KBD_IOCTL_RESETKEYMAP:
      // Restores the maps alone; queued bytes and the caps lock state stay.
      m = BuiltinMaps();
      return 0;
    case PS2KBD_IOCTL_FLUSHBUFFER:
      K().buffer.clear();
      return 0;
    case PS2KBD_IOCTL_SETREADMODE:
    case PS2KBD_IOCTL_SETBLOCKMODE:
    case PS2KBD_IOCTL_SETLEDS:
    case PS2KBD_IOCTL_SETMUTE:
      // These requests succeed but change nothing here; KbdRead returns at once whatever was set.
      return 0;
    default:
      return -IO_EINVAL;
  }
}

iop_device_ops_t kbdOps = {
    KbdInit, KbdDeinit, nullptr, KbdOpen, KbdClose, KbdRead, nullptr, nullptr, KbdIoctl,
};

iop_device_t kbdDevice = {"usbkbd", IOP_DT_CHAR, 1, "USB keyboard", &kbdOps};

}  // namespace

int Ps2KbdStart(int, char**) {
  IopLockGuard lock;
  // A second driver for the same device does not register (and does not stay).
  if (iomanX_GetDevice("usbkbd") != nullptr || AddDrv(&kbdDevice) < 0) return MODULE_NO_RESIDENT_END;
  K().registered = true;
  return MODULE_RESIDENT_END;
}

// Looks a key up in the control or alternate map, then the character maps, then the special map.
// Ctrl wins over Alt, and shift over caps lock. Ctrl+1 has no control code and so gives '1'; F1,
// usage 0x3A, has no character and queues 27 then 1. A key found in no map queues nothing.
void KbdStandinKeyDown(int usage, unsigned modifiers) {
  IopLockGuard lock;
  // The usage indexes tables of 256 bytes, so anything outside 1 to 255 is ignored.
  if (usage <= 0 || usage > 255) return;
  Keyboard& k = K();
  if (usage == 0x39) {  // caps lock
    // Only the state flips; the client sees no byte for it.
    k.capsLock = !k.capsLock;
    return;
  }
  uint8_t c = 0;
  if (modifiers & kKbdCtrl)
    c = k.maps.control[usage];
  else if (modifiers & kKbdAlt)
    c = k.maps.alternate[usage];
  if (c == 0) {
    const int table = (modifiers & kKbdShift) ? 1 : k.capsLock ? 2 : 0;
    c = k.maps.keys[table][usage];
  }
  if (c != 0) {
    Push(c);
  } else if (k.maps.special[usage] != 0) {
    Push(27);
    Push(k.maps.special[usage]);
  }
}

void KbdStandinType(const std::string& characters) {
  IopLockGuard lock;
  for (char c : characters) Push(static_cast<uint8_t>(c));
}

void KbdStandinSpecial(int code) {
  IopLockGuard lock;
  Push(27);
  Push(static_cast<uint8_t>(code));
}

// Returns the live table, which later map requests change in place; 0 selects all 768 bytes of the
// character maps.
const uint8_t* KbdStandinMap(int which) {
  const Maps& m = K().maps;
  switch (which) {
    case 0: return &m.keys[0][0];
    case 1: return m.special;
    case 2: return m.control;
    default: return m.alternate;
  }
}

bool KbdStandinRegistered() { return K().registered && iomanX_GetDevice("usbkbd") != nullptr; }
int KbdStandinBuffered() { return static_cast<int>(K().buffer.size()); }

void KbdStandinReset() {
  IopLockGuard lock;
  // Closed first, because the fresh Keyboard forgets the descriptor.
  if (K().clientFd >= 0) fioClose(K().clientFd);
  K() = Keyboard{};
}

// ---- the keyboard client ----

int PS2KbdInit() {
  // Calling again while open keeps the same descriptor.
  if (K().clientFd >= 0) return 1;
  const int fd = fioOpen(PS2KBD_DEVFILE, FIO_O_RDONLY);
  if (fd < 0) return 0;
  K().clientFd = fd;
  return 1;
}

// A result of 0 covers an empty queue, a closed client and a failed read alike.
int PS2KbdRead(char* key) {
  if (K().clientFd < 0) return 0;
  return fioRead(K().clientFd, key, 1) == 1 ? 1 : 0;
}

int PS2KbdSetReadmode(uint32_t readMode) {
  if (K().clientFd < 0) return 0;
  uint32_t mode = readMode;
  return fioIoctl(K().clientFd, PS2KBD_IOCTL_SETREADMODE, &mode) == 0 ? 1 : 0;
}

int PS2KbdSetBlockingMode(uint32_t blockingMode) {
  if (K().clientFd < 0) return 0;
  uint32_t mode = blockingMode;
  return fioIoctl(K().clientFd, PS2KBD_IOCTL_SETBLOCKMODE, &mode) == 0 ? 1 : 0;
}

int PS2KbdFlushBuffer() {
  if (K().clientFd < 0) return 0;
  return fioIoctl(K().clientFd, PS2KBD_IOCTL_FLUSHBUFFER, nullptr) == 0 ? 1 : 0;
}

int PS2KbdClose() {
  if (K().clientFd < 0) return 0;
  fioClose(K().clientFd);
  // Marks the client closed, so later calls return 0 and PS2KbdInit opens anew; queued bytes stay.
  K().clientFd = -1;
  return 1;
}
