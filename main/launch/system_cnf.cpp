#include "main/launch/system_cnf.h"

#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/config/config_file.h"
#include "main/launch/kst_path.h"

SystemCnf systemCnf;

namespace {

void Append(char* field, size_t size, const char* value) {
  const size_t used = std::strlen(field);
  if (used + 1 >= size) return;
  std::strncat(field, value, size - 1 - used);
}

// The start-up file's size, or -1 when it cannot be opened.
int FileSize(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return -1;
  const int size = DevSeek(handle, 0, FIO_SEEK_END);
  DevClose(handle);
  return size;
}

void Clear() { std::memset(&systemCnf, 0, sizeof systemCnf); }

// Kind from the fields, and "???" for what the file did not give.
int Finish() {
  if (systemCnf.boot2[0] != '\0') systemCnf.discKind = kDiscKindPs2;
  else if (systemCnf.boot[0] != '\0') systemCnf.discKind = kDiscKindPs1;
  if (systemCnf.boot[0] == '\0') std::strcpy(systemCnf.boot, "???");
  if (systemCnf.version[0] == '\0') std::strcpy(systemCnf.version, "???");
  return systemCnf.discKind;
}

}  // namespace

int ParseSystemCnf(char* text) {
  Clear();
  char* cursor = text;
  char* name = nullptr;
  char* value = nullptr;
  while (cursor != nullptr && NextConfigEntry(&cursor, &name, &value)) {
    // A repeated name is appended to the value before it.
    if (std::strcmp(name, "BOOT") == 0) Append(systemCnf.boot, sizeof systemCnf.boot, value);
    else if (std::strcmp(name, "BOOT2") == 0) Append(systemCnf.boot2, sizeof systemCnf.boot2, value);
    else if (std::strcmp(name, "VER") == 0) Append(systemCnf.version, sizeof systemCnf.version, value);
    else if (std::strcmp(name, "VMODE") == 0)
      Append(systemCnf.videoMode, sizeof systemCnf.videoMode, value);
  }
  return Finish();
}

int ReadSystemCnf() {
  static const char kPath[] = "cdrom0:\\SYSTEM.CNF;1";
  Clear();
  const int size = FileSize(kPath);
  if (size > kSystemCnfLargest) return Finish();  // damaged: nothing to start from it
  char* text = size >= 0 ? ReadWholeFile(kPath) : nullptr;
  if (text != nullptr) {
    ParseSystemCnf(text);
    delete[] text;
    return systemCnf.discKind;
  }
  // Three PS1 discs carry no start-up file; each is known by one of its files.
  Finish();
  if (FileOpens("cdrom0:\\PSXMYST\\MYST.CCS;1")) {
    std::strcpy(systemCnf.boot, "SLPS_000.24");
    systemCnf.discKind = kDiscKindPs1;
  } else if (FileOpens("cdrom0:\\CDROM\\LASTPHOT\\ALL_C.NBN;1")) {
    std::strcpy(systemCnf.boot, "SLPS_000.65");
    systemCnf.discKind = kDiscKindPs1;
  } else if (FileOpens("cdrom0:\\PSX.EXE;1")) {
    systemCnf.discKind = kDiscKindPs1;
  }
  return systemCnf.discKind;
}
