/*
 * Keeps the console's address, netmask and gateway as three short texts, loads them from
 * IPCONFIG.DAT and writes them back. ReadIpConfig splits the start of the file into the texts and
 * then has BuildArguments derive the driver's block and the display line from them. Saving uses
 * the texts alone and leaves both derived forms as the last read built them. SaveIpConfig takes
 * its target from IpConfigSavePath and holds the old content in memory until the new file is
 * written.
 */
#include "main/config/ip_config.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>

#include "main/browser/device_io/device_io.h"
#include "main/config/config_file.h"
#include "main/config/settings.h"
#include "main/platform/libmc.h"
#include "main/display/ui_strings.h"
#include "main/launch/kst_path.h"
#include "main/startup/modules.h"

char ipAddress[16] = "192.168.0.10";
char ipNetmask[16] = "255.255.255.0";
char ipGateway[16] = "192.168.0.1";
// Holds three texts of at most 15 characters with their NULs: 3 * 16 = 48.
char ifConfigArgs[48];
int ifConfigArgsLength = 0;
char netConfigText[128];

namespace {

// Packs the texts back to back. The initial ones take 13 + 14 + 12 bytes, which gives a length of
// 39.
void BuildArguments() {
  char* at = ifConfigArgs;
  for (const char* text : {ipAddress, ipNetmask, ipGateway}) {
    const size_t length = strnlen(text, 15);
    std::memcpy(at, text, length);
    at[length] = '\0';
    at += length + 1;
  }
  ifConfigArgsLength = static_cast<int>(at - ifConfigArgs);
  std::snprintf(netConfigText, sizeof netConfigText, "%s:  %-15s %-15s %-15s", UiString(0),
                ipAddress, ipNetmask, ipGateway);
}

constexpr char kIpConfigKstPath[] = "KST:/IPCONFIG.DAT";
constexpr char kIpConfigFallback[] = "mc0:/SYS-CONF/IPCONFIG.DAT";
constexpr int kUiSavedFailed = 41;
constexpr int kUiSaved = 43;

// Writes the bytes with the memory-card service synchronised around the write, as the
// card needs; true when all were written.
bool WriteSynced(DevHandle handle, const char* bytes, int length) {
  mcSync(MC_WAIT, nullptr, nullptr);
  const int written = DevWrite(handle, bytes, length);
  mcSync(MC_WAIT, nullptr, nullptr);
  return written == length;
}

// Opening truncates the file, so a caller that needs the old content must have read it before. The
// tail is written only after the text went out whole.
bool WriteFile(const char* path, const std::string& text, const char* tail, int tailLength) {
  const DevHandle handle = DevOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (handle < 0) return false;
  bool whole = WriteSynced(handle, text.data(), static_cast<int>(text.size()));
  if (whole && tailLength > 0) whole = WriteSynced(handle, tail, tailLength);
  DevClose(handle);
  return whole;
}

}  // namespace

bool IpConfigSavePath(char* path) {
  if (ResolveKstPath(path, kIpConfigKstPath) == 1) return true;
  std::snprintf(path, kPathSize, "%s", kIpConfigFallback);
  return false;
}

void SaveIpConfig(char* message) {
  // The failure text is set first and replaced only after a complete write.
  std::snprintf(message, kPathSize, "%s", UiString(kUiSavedFailed));
  const std::string text = std::string(ipAddress) + " " + ipNetmask + " " + ipGateway + "\n\r";
  char path[kPathSize];
  const bool found = IpConfigSavePath(path);
  // The folder is made on the first card unless the file was found on a card, so also when it was
  // found on another device.
  if (!found || std::strncmp(path, "mc", 2) != 0) {
    int result = 0;
    // mcMkDir only starts the request; mcSync waits for it, and is called only when the request
    // was accepted.
    if (mcMkDir(0, 0, "SYS-CONF") >= 0) mcSync(MC_WAIT, nullptr, &result);  // may exist already
  }
  int oldLength = 0;
  char* old = found ? ReadWholeFileSized(path, &oldLength) : nullptr;
  const char* nul = old != nullptr ? static_cast<const char*>(std::memchr(old, '\0', static_cast<size_t>(oldLength)))
                                   : nullptr;
  // The tail includes the NUL itself: with 49 bytes of text in a 56-byte file, 7 bytes are carried
  // over.
  const int tailLength = nul != nullptr ? static_cast<int>(old + oldLength - nul) : 0;
  if (WriteFile(path, text, nul, tailLength)) {
    std::snprintf(message, kPathSize, "%s %s", UiString(kUiSaved), path);
  } else if (old != nullptr) {
    WriteFile(path, std::string(old, static_cast<size_t>(oldLength)), nullptr, 0);  // the old file back
  }
  // Freed last, because the tail passed to WriteFile points into this buffer.
  delete[] old;
}

void ReadIpConfig() {
  char path[kPathSize];
  char buffer[48] = {};
  int got = 0;
  if (ResolveKstPath(path, "KST:/IPCONFIG.DAT") == 1) {
    const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
    if (handle >= 0) {
      // 47 bytes are three texts of 15 and two separators; the 48th byte of the buffer is left for
      // the NUL.
      got = DevRead(handle, buffer, 47);
      DevClose(handle);
    }
  }
  // An empty or unreadable file leaves the texts alone, but the block is still built from them
  // below.
  if (got > 0) {
    buffer[got] = '\0';
    for (int i = 0; i < got; ++i)
      if (buffer[i] == ' ' || buffer[i] == '\r' || buffer[i] == '\n') buffer[i] = '\0';
    // Each text starts one byte behind the previous one's end; past what was read they
    // are empty (the NUL at buffer[got]), so no text is looked for behind that NUL.
    const char* end = buffer + got;
    const auto next = [end](const char* text) {
      const char* after = text + std::strlen(text) + 1;
      return after > end ? end : after;
    };
    const char* address = buffer;
    const char* netmask = next(address);
    const char* gateway = next(netmask);
    std::snprintf(ipAddress, sizeof ipAddress, "%.15s", address);
    std::snprintf(ipNetmask, sizeof ipNetmask, "%.15s", netmask);
    std::snprintf(ipGateway, sizeof ipGateway, "%.15s", gateway);
  }
  BuildArguments();
}

// Only digits, dots and the NUL count; other characters are skipped, so "1a2" reads as 12. A part
// without digits gives 0: "10..1" returns 3 with 10, 0, 1, and an empty text returns 1 with 0.
// Entries past the returned count are not written.
int SplitAddress(const char* text, int numbers[4]) {
  int count = 0;
  int value = 0;
  bool digits = false;
  for (const char* at = text;; ++at) {
    if (*at >= '0' && *at <= '9') {
      value = value * 10 + (*at - '0');
      // Capped so that a long run of digits cannot overflow the int.
      if (value > 1000000) value = 1000000;
      digits = true;
    } else if (*at == '.' || *at == '\0') {
      if (count < 4) numbers[count++] = digits ? value : 0;
      value = 0;
      digits = false;
      // The fourth dot ends the scan as well: "1.2.3.4.5" returns 4.
      if (*at == '\0' || count == 4) break;
    }
  }
  return count;
}
