// The network host (host:): its folders through the host file driver, or, when the host
// offers "host:elflist.txt" and the host's top is listed, the programs that file names.
#include <cstdio>
#include <cstring>

#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/platform/fileio.h"
#include "main/startup/modules.h"

namespace {

constexpr char kProgramListPath[] = "host:elflist.txt";
// The longest program list read; longer files are read up to here.
constexpr int kProgramListLimit = 4 * 1024 * 1024;

void ToHostSeparators(char* path) {
  for (char* c = path; *c != '\0'; ++c)
    if (*c == '/') *c = '\\';
}

void AddYears(uint8_t* stamp) {
  const int year = (stamp[6] | (stamp[7] << 8)) + 1900;
  stamp[6] = static_cast<uint8_t>(year & 0xFF);
  stamp[7] = static_cast<uint8_t>((year >> 8) & 0xFF);
}

int ListHostFolder(const char* path, FileEntry* entries, int room) {
  char hostPath[kPathSize];
  std::snprintf(hostPath, sizeof hostPath, "%s", path);
  ToHostSeparators(hostPath);
  const int fd = fioDopen(hostPath);
  if (fd < 0) return 0;
  int made = 0;
  io_dirent_t dirent;
  while (made < room && fioDread(fd, &dirent) > 0) {
    dirent.name[sizeof dirent.name - 1] = '\0';
    if (IsDotName(dirent.name)) continue;
    // The host counts years from 1900.
    AddYears(dirent.stat.ctime);
    AddYears(dirent.stat.mtime);
    const bool folder = (dirent.stat.mode & FIO_SO_IFDIR) != 0;
    FillEntry(entries[made++], dirent.name, folder ? kSynthFolderAttr : kSynthFileAttr, dirent.stat.size,
              dirent.stat.ctime, dirent.stat.mtime);
  }
  fioDclose(fd);
  listing.sizesValid = listing.timesValid = true;
  return made;
}

// Adds the program-list line as a file or folder entry when it names one on the host.
// Lines too long to be an entry name are skipped, so that a cut path never names
// another file.
bool AddListedEntry(const char* line, int length, FileEntry& entry) {
  if (length == 0 || length >= static_cast<int>(sizeof entry.name)) return false;
  char hostPath[kPathSize];
  std::snprintf(hostPath, sizeof hostPath, "host:%.*s", length, line);
  ToHostSeparators(hostPath);
  char name[sizeof entry.name];
  std::snprintf(name, sizeof name, "%.*s", length, line);
  for (char* c = name; *c != '\0'; ++c)
    if (*c == '\\') *c = '/';
  int fd = fioOpen(hostPath, FIO_O_RDONLY);
  if (fd >= 0) {
    fioClose(fd);
    FillEntry(entry, name, kSynthFileAttr, 0);
    return true;
  }
  fd = fioDopen(hostPath);
  if (fd >= 0) {
    fioDclose(fd);
    FillEntry(entry, name, kSynthFolderAttr, 0);
    return true;
  }
  return false;
}

int ListProgramList(FileEntry* entries, int room) {
  const int fd = fioOpen(kProgramListPath, FIO_O_RDONLY);
  if (fd < 0) return 0;
  int size = fioLseek(fd, 0, FIO_SEEK_END);
  fioLseek(fd, 0, FIO_SEEK_SET);
  if (size > kProgramListLimit) size = kProgramListLimit;
  if (size <= 0) {
    fioClose(fd);
    return 0;
  }
  char* text = new char[size];
  const int got = fioRead(fd, text, size);
  fioClose(fd);
  int made = 0;
  // Every line counts, the last one also without a line feed; carriage returns are
  // dropped and empty lines name nothing.
  char line[kPathSize];
  int lineLength = 0;
  bool tooLong = false;
  for (int at = 0; at <= got && made < room; ++at) {
    if (at == got || text[at] == '\n') {
      if (!tooLong && AddListedEntry(line, lineLength, entries[made])) ++made;
      lineLength = 0;
      tooLong = false;
      continue;
    }
    if (text[at] == '\r') continue;
    if (lineLength < static_cast<int>(sizeof line) - 1) line[lineLength++] = text[at];
    else tooLong = true;
  }
  delete[] text;
  return made;
}

}  // namespace

void ProbeHost() {
  LoadHostDriver();
  const int fd = fioOpen(kProgramListPath, FIO_O_RDONLY);
  listing.hostProgramList = fd >= 0;
  if (fd >= 0) fioClose(fd);
  listing.hostProbed = true;
}

int ListHost(const char* path, FileEntry* entries, int room) {
  ProbeHost();
  char hostPath[kPathSize];
  std::snprintf(hostPath, sizeof hostPath, "%s", path);
  if (std::strncmp(hostPath, "host:/", 6) == 0) std::memmove(hostPath + 5, hostPath + 6, std::strlen(hostPath + 6) + 1);
  if (listing.hostProgramList && std::strcmp(hostPath, "host:") == 0) return ListProgramList(entries, room);
  return ListHostFolder(hostPath, entries, room);
}
