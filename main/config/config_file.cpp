/*
 * Reads and writes the program's configuration as text lines of the form "name = value". Reading
 * goes from ReadConfigFile, which finds the file, through ParseConfigText, which splits it with
 * NextConfigEntry, to ApplyEntry, which stores each value in the shared Settings or in PathPad.
 * Writing goes from WriteConfigFile through FormatConfigText, which lists the same keys in an
 * order the reader depends on: the version first, and Misc before the commands. Both directions
 * share KestrelDir, the folder that file names are appended to, and a successful read may move it
 * to a SYS-CONF folder on a memory card.
 */
#include "main/config/config_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "main/browser/device_io/device_io.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"
#include "main/platform/libmc.h"

namespace {

// CR and LF count as blanks here, so skipping blanks can run on to the next line; NUL does not, so
// every such loop stops at the end of the text.
bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }
bool IsCrOrLf(unsigned char c) { return c == '\r' || c == '\n'; }
bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void CopyCut(char* field, size_t fieldSize, const char* value, size_t maxCharacters) {
  // Whichever is smaller, the caller's limit or the room beside the terminator: a limit of 40 on a
  // 10-byte field copies at most 9 characters.
  const size_t limit = maxCharacters < fieldSize - 1 ? maxCharacters : fieldSize - 1;
  const size_t length = strnlen(value, limit);
  std::memcpy(field, value, length);
  field[length] = '\0';
}

template <size_t N>
void CopyField(char (&field)[N], const char* value, size_t maxCharacters = N - 1) {
  CopyCut(field, N, value, maxCharacters);
}

// Ties a key to a Settings member through a member pointer, so that one loop in ApplyEntry serves
// all integer settings. FormatConfigText doesn't use kIntKeys: a new key needs a line there as
// well, or it is read but never saved.
struct IntKey {
  const char* key;
  int Settings::*field;
};
constexpr IntKey kIntKeys[] = {
    {"LK_auto_Timer", &Settings::LK_auto_Timer},     {"Menu_Hide_Paths", &Settings::Menu_Hide_Paths},
    {"Init_CDVD_Check", &Settings::Init_CDVD_Check}, {"Init_Reset_IOP", &Settings::Init_Reset_IOP},
    {"Menu_Pages", &Settings::Menu_Pages},           {"GUI_Swap_Keys", &Settings::GUI_Swap_Keys},
    {"NET_HOSTwrite", &Settings::NET_HOSTwrite},     {"Init_Delay", &Settings::Init_Delay},
    {"USBKBD_USED", &Settings::USBKBD_USED},         {"Menu_Show_Titles", &Settings::Menu_Show_Titles},
    {"PathPad_Lock", &Settings::PathPad_Lock},       {"JpgView_Timer", &Settings::JpgView_Timer},
    {"JpgView_Trans", &Settings::JpgView_Trans},     {"JpgView_Full", &Settings::JpgView_Full},
    {"PSU_HugeNames", &Settings::PSU_HugeNames},     {"PSU_DateNames", &Settings::PSU_DateNames},
    {"PSU_NoOverwrite", &Settings::PSU_NoOverwrite}, {"FB_NoIcons", &Settings::FB_NoIcons},
};

struct TextKey {
  const char* key;
  char (Settings::*field)[kPathSize];
};
constexpr TextKey kTextKeys[] = {
    {"USBD_FILE", &Settings::USBD_FILE},       {"USBKBD_FILE", &Settings::USBKBD_FILE},
    {"KBDMAP_FILE", &Settings::KBDMAP_FILE},   {"CNF_Path", &Settings::CNF_Path},
    {"USBMASS_FILE", &Settings::USBMASS_FILE}, {"LANG_FILE", &Settings::LANG_FILE},
    {"FONT_FILE", &Settings::FONT_FILE},
};

// Used by ApplyGuiEntry and by FormatGuiBlock, so an entry added here is both read and written.
constexpr IntKey kGuiIntKeys[] = {
    {"SKIN_Brightness", &Settings::SKIN_Brightness}, {"TV_mode", &Settings::TV_mode},
    {"Screen_Interlace", &Settings::Screen_Interlace}, {"Screen_X", &Settings::Screen_X},
    {"Screen_Y", &Settings::Screen_Y},               {"Popup_Opaque", &Settings::Popup_Opaque},
    {"Menu_Frame", &Settings::Menu_Frame},           {"Show_Menu", &Settings::Show_Menu},
};

// Declared separately to carry the attribute, which lets the compiler check the arguments against
// the format.
void AppendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& text, const char* format, ...) {
  // Room for a full path value with its key; vsnprintf cuts anything longer.
  char line[kPathSize + 128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // A value holding a line break would split the line and be read back as keys of its
  // own: the line ends at the first CR or LF.
  line[std::strcspn(line, "\r\n")] = '\0';
  text += line;
  text += "\r\n";
}

// The first memory-card slot holding a formatted card (0, then 1), or -1.
int FirstFormattedCardSlot() {
  for (int slot = 0; slot < 2; ++slot) {
    int type = 0, free = 0, format = 0, result = 0;
    if (mcGetInfo(slot, 0, &type, &free, &format) < 0) continue;
    mcSync(MC_WAIT, nullptr, &result);
    // libmc reports a changed card on the first query after a formatted card was inserted, so that
    // result counts as formatted too.
    if (result == sceMcResSucceed || result == sceMcResChangedCard) return slot;
  }
  return -1;
}

// The slot a SYS-CONF folder is looked for on: the launch card, else the first formatted.
int SysConfSlot() {
  if (StartsWith(KestrelDir, "mc") && (KestrelDir[2] == '0' || KestrelDir[2] == '1'))
    return KestrelDir[2] - '0';
  // Started from a card whose number is neither 0 nor 1: no slot is searched, rather than some
  // other card.
  if (StartsWith(KestrelDir, "mc")) return -1;
  return FirstFormattedCardSlot();
}

bool OpensForReading(const char* path) {
  char prepared[kPathSize];
  if (PreparePath(path, prepared) < 0) return false;
  const DevHandle handle = DevOpen(prepared, FIO_O_RDONLY);
  if (handle < 0) return false;
  DevClose(handle);
  return true;
}

bool FolderExists(const char* path) {
  const DevHandle handle = DevOpenDir(path);
  if (handle < 0) return false;
  DevCloseDir(handle);
  return true;
}

DevHandle OpenForWriting(const char* path) {
  char prepared[kPathSize];
  if (PreparePath(path, prepared) < 0) return -1;
  return DevOpen(prepared, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
}

// "KESTREL.CNF" -> "KSTRELX.CNF", "KESTREL3.CNF" -> "KSTRELX3.CNF".
void OlderFileName(const char* fileName, char* out, size_t size) {
  // The 7 is the length of "KESTREL", so whatever follows it, such as "3.CNF", is kept. A name
  // with another beginning is passed on unchanged.
  if (StartsWith(fileName, "KESTREL"))
    std::snprintf(out, size, "KSTRELX%s", fileName + 7);
  else
    std::snprintf(out, size, "%s", fileName);
}

void PathInLaunchDirectory(const char* fileName, char* out, size_t size) {
  // The two parts are joined without a separator, so KestrelDir has to end with one.
  std::snprintf(out, size, "%s%s", KestrelDir, fileName);
  // Files on a disc are opened with the ISO 9660 version suffix; strncat gets the room that is
  // left, less the terminator.
  if (StartsWith(out, "cdrom")) std::strncat(out, ";1", size - std::strlen(out) - 1);
}

// Stores one entry in the first place that knows its name; a name that matches nothing is ignored.
// Texts are cut to the size of their field, and numbers go through ConfigDecimal, so a value
// without digits becomes 0.
void ApplyEntry(Settings& s, const char* name, const char* value) {
  if (ApplyGuiEntry(name, value)) return;
  for (int key = 0; key < kLaunchKeyCount; ++key) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "LK_%s_E", launchKeyNames[key]);
    // Only the beginning is compared, so any name going on after "_E" sets the same path and the
    // last one in the file wins. Titles contain "_T" at that place and fall through to their own
    // loop below.
    if (StartsWith(name, prefix)) {
      CopyField(s.LK_Path[key], value);
      s.LK_Set[key] = 1;
      return;
    }
  }
  if (std::strcmp(name, "Misc") == 0) {
    CopyField(s.Misc, value);
    return;
  }
  for (const auto& command : commandFields) {
    if (std::strcmp(name, command.key) == 0) {
      // Commands are stored with the Misc text in front: with Misc "Misc/" the value "X" becomes
      // "Misc/X". Misc must therefore come earlier in the file, since a later one does not change
      // commands already stored.
      std::snprintf(s.*command.field, kCommandPathSize, "%s%s", s.Misc, value);
      return;
    }
  }
  for (const auto& key : kIntKeys) {
    if (std::strcmp(name, key.key) == 0) {
      s.*key.field = ConfigDecimal(value);
      return;
    }
  }
  for (const auto& key : kTextKeys) {
    if (std::strcmp(name, key.key) == 0) {
      CopyField(s.*key.field, value);
      return;
    }
  }
  if (std::strcmp(name, "Menu_Title") == 0) {
    CopyField(s.Menu_Title, value, 40);
    return;
  }
  for (int key = 0; key < kLaunchKeyCount; ++key) {
    char title[32];
    std::snprintf(title, sizeof title, "LK_%s_Title", launchKeyNames[key]);
    if (std::strcmp(name, title) == 0) {
      CopyField(s.LK_Title[key], value, 71);
      return;
    }
  }
  if (StartsWith(name, "PathPad[")) {
    // The number starts after the 8 characters of "PathPad[" and ends at the bracket:
    // "PathPad[05]" gives 5. An index outside the table is dropped.
    const int index = ConfigDecimal(name + 8);
    if (index >= 0 && index < kPathPadCount) CopyCut(PathPad[index], kPathSize, value, 1024);
  }
}

}  // namespace

// Splits the text in place: terminators are written over the blanks, the "=" and the line end, and
// name and value point into the caller's buffer. They stay valid as long as that buffer does.
// False means the end of the text or a name without "=", and either one ends the parsing.
bool NextConfigEntry(char** cursor, char** name, char** value) {
  auto* at = reinterpret_cast<unsigned char*>(*cursor);
  for (;;) {
    while (IsBlank(*at)) ++at;
    if (*at == '\0') {
      *cursor = reinterpret_cast<char*>(at);
      return false;
    }
    // This range holds the digits and most punctuation, "#", ";" and "/" among them, so a name has
    // to begin with a letter or another character from 0x41 up.
    if (*at >= 0x21 && *at <= 0x40) {  // a comment line
      while (*at != '\0' && !IsCrOrLf(*at)) ++at;
      continue;
    }
    break;
  }
  unsigned char* nameStart = at;
  while (*at >= 0x41 || (*at >= '0' && *at <= '9')) ++at;
  if (*at == '\0') {
    *cursor = reinterpret_cast<char*>(at);
    return false;
  }
  while (IsBlank(*at)) *at++ = '\0';
  if (*at != '=') {
    *cursor = reinterpret_cast<char*>(at);
    return false;
  }
  *at++ = '\0';
  while (IsBlank(*at) && !IsCrOrLf(*at)) ++at;
  if (*at == '\0') {
    *cursor = reinterpret_cast<char*>(at);
    return false;
  }
  // For an empty value this already points at the line break, which is then overwritten, leaving
  // an empty string. That is why the blanks after "=" are skipped only up to CR or LF.
  unsigned char* valueStart = at;
  while (*at != '\0' && !IsCrOrLf(*at)) ++at;
  if (*at != '\0') {
    *at++ = '\0';
    while (IsBlank(*at)) ++at;
  }
  *name = reinterpret_cast<char*>(nameStart);
  *value = reinterpret_cast<char*>(valueStart);
  *cursor = reinterpret_cast<char*>(at);
  return true;
}

// Reads an optional sign and the digits up to the first other character: "12x" gives 12 and a text
// without digits gives 0.
int ConfigDecimal(const char* text) {
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // The limit is one above the largest int so that "-2147483648" keeps its value; a positive
    // number that reaches it is lowered to 2147483647 below. Capping at every digit keeps the next
    // multiplication by ten far inside long long.
    if (value > 2147483648LL) value = 2147483648LL;  // saturate instead of overflowing
  }
  if (negative) value = -value;
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<int>(value);
}

// Takes upper-case digits only and stops at anything else, lower-case letters included;
// FormatGuiBlock writes the colours with %08llX to match.
uint64_t ConfigHex(const char* text) {
  uint64_t value = 0;
  for (;; ++text) {
    if (*text >= '0' && *text <= '9')
      value = (value << 4) | static_cast<uint64_t>(*text - '0');
    else if (*text >= 'A' && *text <= 'F')
      value = (value << 4) | static_cast<uint64_t>(*text - 'A' + 10);
    else
      return value;
  }
}

// Returns a buffer the caller must release with delete[], or null when the file can't be opened or
// measured or memory runs out. An empty file and a failed read both give an empty string with
// length 0, not null.
char* ReadWholeFileSized(const char* path, int* length) {
  *length = 0;
  char prepared[kPathSize];
  if (PreparePath(path, prepared) < 0) return nullptr;
  const DevHandle handle = DevOpen(prepared, FIO_O_RDONLY);
  if (handle < 0) return nullptr;
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  DevSeek(handle, 0, FIO_SEEK_SET);
  // One byte more than the file, for the terminator that the parser relies on.
  char* buffer = size >= 0 ? new (std::nothrow) char[static_cast<size_t>(size) + 1] : nullptr;
  if (buffer != nullptr) {
    const int got = size > 0 ? DevRead(handle, buffer, size) : 0;
    *length = got > 0 ? got : 0;
    buffer[*length] = '\0';
  }
  DevClose(handle);
  return buffer;
}

char* ReadWholeFile(const char* path) {
  int length = 0;
  return ReadWholeFileSized(path, &length);
}

// Handles the appearance keys and returns true when the name was one of them, which tells
// ApplyEntry to look no further. Colours are numbered from 1 in the file and from 0 in the array:
// "GUI_Col_1_ABGR" sets GUI_Col[0].
bool ApplyGuiEntry(const char* name, const char* value) {
  Settings& s = CurrentSettings();
  for (int i = 0; i < kGuiColourCount; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "GUI_Col_%d_ABGR", i + 1);
    if (std::strcmp(name, key) == 0) {
      s.GUI_Col[i] = ConfigHex(value);
      return true;
    }
  }
  if (std::strcmp(name, "SKIN_FILE") == 0) {
    CopyField(s.SKIN_FILE, value);
    return true;
  }
  if (std::strcmp(name, "GUI_SKIN_FILE") == 0) {
    CopyField(s.GUI_SKIN_FILE, value);
    return true;
  }
  for (const auto& key : kGuiIntKeys) {
    if (std::strcmp(name, key.key) == 0) {
      s.*key.field = ConfigDecimal(value);
      return true;
    }
  }
  return false;
}

// Appends to whatever the text already holds and returns only the number of bytes added, line ends
// included.
int FormatGuiBlock(std::string& text) {
  const size_t before = text.size();
  const Settings& s = CurrentSettings();
  for (int i = 0; i < kGuiColourCount; ++i)
    AppendLine(text, "GUI_Col_%d_ABGR = %08llX", i + 1, static_cast<unsigned long long>(s.GUI_Col[i]));
  AppendLine(text, "SKIN_FILE = %s", s.SKIN_FILE);
  AppendLine(text, "GUI_SKIN_FILE = %s", s.GUI_SKIN_FILE);
  for (const auto& key : kGuiIntKeys) AppendLine(text, "%s = %d", key.key, s.*key.field);
  return static_cast<int>(text.size() - before);
}

std::string FormatConfigText() {
  const Settings& s = CurrentSettings();
  std::string text;
  // Has to be the first entry: ParseConfigText rejects a file in which another entry comes before
  // a version other than 0.
  AppendLine(text, "CNF_version = 3");
  // Keys up to kKeyStart are written even when empty, later ones only when set. Reading a line
  // back sets LK_Set, so writing an unset later key would turn it into a set one.
  for (int key = 0; key < kLaunchKeyCount; ++key)
    if (key <= kKeyStart || s.LK_Set[key] == 1)
      AppendLine(text, "LK_%s_E1 = %s", launchKeyNames[key], s.LK_Path[key]);
  AppendLine(text, "Misc = %s", s.Misc);
  const size_t prefixLength = std::strlen(s.Misc);
  for (const auto& command : commandFields) {
    const char* path = s.*command.field;
    // Takes off the prefix that ApplyEntry puts in front, by length: with Misc "Misc/", "Misc/X"
    // is written as "X". Without this each save and load would add the prefix once more. A path
    // shorter than the prefix is written as empty.
    const char* bare = std::strlen(path) >= prefixLength ? path + prefixLength : "";
    AppendLine(text, "%s = %s", command.key, bare);
  }
  FormatGuiBlock(text);
  AppendLine(text, "LK_auto_Timer = %d", s.LK_auto_Timer);
  AppendLine(text, "Menu_Hide_Paths = %d", s.Menu_Hide_Paths);
  AppendLine(text, "Init_CDVD_Check = %d", s.Init_CDVD_Check);
  AppendLine(text, "Init_Reset_IOP = %d", s.Init_Reset_IOP);
  AppendLine(text, "Menu_Pages = %d", s.Menu_Pages);
  AppendLine(text, "GUI_Swap_Keys = %d", s.GUI_Swap_Keys);
  AppendLine(text, "USBD_FILE = %s", s.USBD_FILE);
  AppendLine(text, "NET_HOSTwrite = %d", s.NET_HOSTwrite);
  AppendLine(text, "Menu_Title = %s", s.Menu_Title);
  AppendLine(text, "Init_Delay = %d", s.Init_Delay);
  AppendLine(text, "USBKBD_USED = %d", s.USBKBD_USED);
  AppendLine(text, "USBKBD_FILE = %s", s.USBKBD_FILE);
  AppendLine(text, "KBDMAP_FILE = %s", s.KBDMAP_FILE);
  AppendLine(text, "Menu_Show_Titles = %d", s.Menu_Show_Titles);
  AppendLine(text, "PathPad_Lock = %d", s.PathPad_Lock);
  AppendLine(text, "CNF_Path = %s", s.CNF_Path);
  AppendLine(text, "USBMASS_FILE = %s", s.USBMASS_FILE);
  AppendLine(text, "LANG_FILE = %s", s.LANG_FILE);
  AppendLine(text, "FONT_FILE = %s", s.FONT_FILE);
  AppendLine(text, "JpgView_Timer = %d", s.JpgView_Timer);
  AppendLine(text, "JpgView_Trans = %d", s.JpgView_Trans);
  AppendLine(text, "JpgView_Full = %d", s.JpgView_Full);
  AppendLine(text, "PSU_HugeNames = %d", s.PSU_HugeNames);
  AppendLine(text, "PSU_DateNames = %d", s.PSU_DateNames);
  AppendLine(text, "PSU_NoOverwrite = %d", s.PSU_NoOverwrite);
  AppendLine(text, "FB_NoIcons = %d", s.FB_NoIcons);
  for (int key = 0; key < kLaunchKeyCount; ++key)
    if (s.LK_Title[key][0] != '\0') AppendLine(text, "LK_%s_Title = %s", launchKeyNames[key], s.LK_Title[key]);
  AppendLine(text, "PathPad_Lock = %d", s.PathPad_Lock);
  for (int i = 0; i < kPathPadCount; ++i)
    if (PathPad[i][0] != '\0') AppendLine(text, "PathPad[%02d] = %s", i, PathPad[i]);
  return text;
}

// Overwrites the text while splitting it, so the buffer can't be parsed twice. Any version other
// than 0 is accepted, and a value without digits counts as 0.
bool ParseConfigText(char* text) {
  Settings& s = CurrentSettings();
  int version = 0;
  bool versionGiven = false;
  char* cursor = text;
  char* name = nullptr;
  char* value = nullptr;
  while (NextConfigEntry(&cursor, &name, &value)) {
    if (std::strcmp(name, "CNF_version") == 0) {
      version = ConfigDecimal(value);
      versionGiven = true;
      continue;
    }
    if (version == 0) {
      // A second version line may set 0 after entries were already applied, so the settings go
      // back to their defaults instead of staying half read.
      ResetSettings();
      return false;
    }
    ApplyEntry(s, name, value);
  }
  if (versionGiven && version == 0) {  // a lone version line of 0 fails like any other
    ResetSettings();
    return false;
  }
  for (auto& title : s.LK_Title) title[71] = '\0';
  // A negative timer becomes 5 while 0 is kept; a transition outside 1 to 4, such as 0 or 7,
  // becomes 2.
  if (s.JpgView_Timer < 0) s.JpgView_Timer = 5;
  if (s.JpgView_Trans < 1 || s.JpgView_Trans > 4) s.JpgView_Trans = 2;
  return true;
}

// Tries the launch directory, then the older file name there, then SYS-CONF on a card, and stops
// at the first file that opens. Returns 0, or -1 with the settings at their defaults; message
// receives a text in both cases and must hold kConfigMessageSize bytes.
int ReadConfigFile(char* message, const char* fileName) {
  // Comes first so that keys absent from the file have their defaults and nothing remains from an
  // earlier read.
  ResetSettings();
  char shownPath[kPathSize];
  PathInLaunchDirectory(fileName, shownPath, sizeof shownPath);
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s", shownPath);

  bool found = OpensForReading(path);
  if (!found) {
    char older[kPathSize];
    OlderFileName(fileName, older, sizeof older);
    PathInLaunchDirectory(older, path, sizeof path);
    found = OpensForReading(path);
  }
  // A read that fails leaves the launch directory as it was, also when the file was
  // found in a SYS-CONF folder but could not be read or has no version.
  char previousDir[kPathSize];
  std::snprintf(previousDir, sizeof previousDir, "%s", KestrelDir);
  auto fail = [&]() {
    std::snprintf(KestrelDir, kPathSize, "%s", previousDir);
    std::snprintf(message, kConfigMessageSize, "%s %s", UiString(45), fileName);
    return -1;
  };
  if (!found) {
    // Depends on KestrelDir, so the slot is settled before the directory is changed below.
    const int slot = SysConfSlot();
    if (slot == 0 || slot == 1) {
      char folder[32];
      std::snprintf(folder, sizeof folder, "mc%d:/SYS-CONF/", slot);
      std::snprintf(path, sizeof path, "%s%s", folder, fileName);
      const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
      if (handle >= 0) {
        DevClose(handle);
        // From here on the launch directory is the SYS-CONF folder, so a later WriteConfigFile
        // saves to the place this file came from. The folder is built with its final slash for
        // that reason.
        std::snprintf(KestrelDir, kPathSize, "%s", folder);
        found = true;
      }
    }
  }
  char* text = found ? ReadWholeFile(path) : nullptr;
  if (text == nullptr) return fail();
  const bool parsed = ParseConfigText(text);
  // The entries were copied into the settings, so none of them still points into this buffer.
  delete[] text;
  if (!parsed) return fail();
  std::snprintf(message, kConfigMessageSize, "%s (%s)", UiString(46), shownPath);
  return 0;
}

namespace {

// The bytes a file held before it is truncated for writing (none when it did not exist).
struct PreviousContent {
  std::unique_ptr<char[]> bytes;
  int length = 0;
};

// Keeps what the target holds, then opens it for writing (create, truncate).
DevHandle OpenKeepingPrevious(const char* target, PreviousContent& previous) {
  previous.length = 0;
  // Must happen before OpenForWriting, which empties the file. reset also releases what was kept
  // for an earlier target.
  previous.bytes.reset(OpensForReading(target) ? ReadWholeFileSized(target, &previous.length) : nullptr);
  return OpenForWriting(target);
}

}  // namespace

// Saves into the launch directory when the file is already there or CNF_Path names a place;
// otherwise an existing SYS-CONF folder is preferred. If the target can't be opened, one more
// attempt is made on the first formatted card or, without SYS-CONF there, in the launch directory.
// The outcome is told only through message.
void WriteConfigFile(char* message, const char* fileName) {
  const Settings& s = CurrentSettings();
  char target[kPathSize];
  std::snprintf(target, sizeof target, "%s%s", KestrelDir, fileName);
  if (!OpensForReading(target) && s.CNF_Path[0] == '\0') {
    const int slot = SysConfSlot();
    char folder[32];
    std::snprintf(folder, sizeof folder, "mc%d:/SYS-CONF", slot);
    // The slot is tested first, so the folder name made from -1 is never looked up.
    if ((slot == 0 || slot == 1) && FolderExists(folder))
      std::snprintf(target, sizeof target, "%s/%s", folder, fileName);
  }
  // What the target held before, so that a write that comes up short does not leave
  // the file shortened; kept for the fall-back target too.
  PreviousContent previous;
  DevHandle handle = OpenKeepingPrevious(target, previous);
  if (handle < 0) {
    // Unlike SysConfSlot, this ignores which card the program was started from, so the second
    // attempt can reach the other card.
    const int slot = FirstFormattedCardSlot();
    char folder[32];
    std::snprintf(folder, sizeof folder, "mc%d:/SYS-CONF", slot);
    if (slot >= 0 && FolderExists(folder))
      std::snprintf(target, sizeof target, "%s/%s", folder, fileName);
    else
      std::snprintf(target, sizeof target, "%s%s", KestrelDir, fileName);
    handle = OpenKeepingPrevious(target, previous);
    if (handle < 0) {
      std::snprintf(message, kConfigMessageSize, "%s %s", UiString(40), fileName);
      return;
    }
  }
  const std::string text = FormatConfigText();
  const int written = DevWrite(handle, text.data(), static_cast<int>(text.size()));
  DevClose(handle);
  // A full card can accept only part of the text, so success means that the count equals the whole
  // length.
  if (written == static_cast<int>(text.size())) {
    std::snprintf(message, kConfigMessageSize, "%s (%s)", UiString(42), target);
  } else {
    if (previous.bytes != nullptr) {
      // Opening again truncates the partial text, so the earlier bytes start at the beginning of
      // an empty file.
      const DevHandle restore = OpenForWriting(target);
      if (restore >= 0) {
        DevWrite(restore, previous.bytes.get(), previous.length);
        DevClose(restore);
      }
    }
    std::snprintf(message, kConfigMessageSize, "%s (%s)", UiString(44), fileName);
  }
}

// Makes the folder from the CNF_Path setting the launch directory for later reads and writes; an
// empty setting changes nothing.
void ApplyConfigLocation() {
  const Settings& s = CurrentSettings();
  if (s.CNF_Path[0] == '\0') return;
  char prepared[kPathSize];
  // PreparePath serves only as a test here: its result is dropped and the path is stored as the
  // user wrote it. File names are appended directly, so it needs its final slash.
  if (PreparePath(s.CNF_Path, prepared) >= 0) std::snprintf(KestrelDir, kPathSize, "%s", s.CNF_Path);
}
