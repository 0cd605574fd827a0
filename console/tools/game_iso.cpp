/*
 * Opens a disc image and finds the program its SYSTEM.CNF starts, along with the image's size and
 * layer break. ReadGameIso walks from the volume descriptor at sector 16 to the root folder record
 * inside it, then to SYSTEM.CNF, whose text goes to BootFileOfSystemCnf. Extents and sizes come
 * from the image itself, so they are checked against the file's length before the root folder or
 * SYSTEM.CNF is read. It returns 0 on success; otherwise it returns 1 and puts one sentence in
 * *problem.
 */
#include "console/tools/game_iso.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kPrimaryDescriptorSector = 16;
constexpr size_t kVolumeSpaceSize = 80;
constexpr size_t kRootRecord = 156;
constexpr uint32_t kLongestDirectory = 1u << 20;  // a root folder larger is not a disc's
constexpr uint32_t kLongestSystemCnf = 1u << 16;

// Little-endian. The top byte is widened to unsigned first, since a value of 128 or more shifted
// by 24 would overflow an int.
uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Succeeds only with the full length: short reads are continued, and end of file before that is a
// failure. The buffer is allocated up front, so callers bound the length first.
bool ReadAt(int fd, uint64_t offset, size_t length, std::vector<uint8_t>* bytes) {
  bytes->assign(length, 0);
  size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, bytes->data() + done, length - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool IsVolumeDescriptor(const std::vector<uint8_t>& sector) {
  return sector.size() >= 6 && sector[0] == 1 && std::memcmp(&sector[1], "CD001", 5) == 0;
}

// Takes the name bare or with version ";1", in either letter case: 10 or 12 bytes, no other
// length.
bool NameIsSystemCnf(const uint8_t* name, size_t length) {
  static const char kName[] = "SYSTEM.CNF";
  const size_t base = sizeof kName - 1;
  if (length != base && !(length == base + 2 && name[base] == ';' && name[base + 1] == '1')) return false;
  for (size_t i = 0; i < base; ++i) {
    const char c = static_cast<char>(name[i]);
    if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != kName[i]) return false;
  }
  return true;
}

// The extent and size of the root folder's SYSTEM.CNF; false when it has none.
bool FindSystemCnf(const std::vector<uint8_t>& folder, uint32_t* extent, uint32_t* size) {
  size_t at = 0;
  while (at < folder.size()) {
    const size_t length = folder[at];
    if (length == 0) {  // records do not cross a sector: the rest of this one is padding
      // Moves to the next sector's start: with 2048-byte sectors, at = 2100 gives 4096.
      at = (at / kIsoSectorSize + 1) * kIsoSectorSize;
      continue;
    }
    // A record has 33 fixed bytes and a name of at least one. This check keeps the fixed-offset
    // reads below inside the folder.
    if (length < 34 || at + length > folder.size()) return false;
    const uint8_t* record = &folder[at];
    const size_t nameLength = record[32];
    const bool isFolder = (record[25] & 0x02) != 0;
    if (33 + nameLength <= length && !isFolder && NameIsSystemCnf(record + 33, nameLength)) {
      *extent = Get32(record + 2);
      *size = Get32(record + 10);
      return true;
    }
    at += length;
  }
  return false;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    if (at + i >= text.size()) return false;
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string BootFileOfSystemCnf(const std::string& text) {
  size_t line = 0;
  while (line < text.size()) {
    size_t end = text.find_first_of("\r\n", line);
    if (end == std::string::npos) end = text.size();
    // The key must start the line in capitals, and the first such line decides. "BOOT2 =
    // cdrom0:\MAIN.ELF;1" gives "MAIN.ELF"; another device gives an empty string.
    if (text.compare(line, 5, "BOOT2") == 0) {
      size_t at = line + 5;
      while (at < end && (text[at] == ' ' || text[at] == '\t' || text[at] == '=')) ++at;
      if (!StartsWithNoCase(text, at, "cdrom0:\\") && !StartsWithNoCase(text, at, "cdrom1:\\")) return "";
      at += 8;
      size_t stop = at;
      while (stop < end && text[stop] != ';' && text[stop] != ' ' && text[stop] != '\t') ++stop;
      return text.substr(at, stop - at);
    }
    // With CR LF endings the next pass starts on the LF and sees an empty line, which is harmless.
    line = end + 1;
  }
  return "";
}

int ReadGameIso(const std::string& path, GameIso* iso, std::string* problem) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *problem = "cannot open " + path + ": " + std::strerror(errno);
    return 1;
  }
  struct stat status {};
  std::vector<uint8_t> sector, folder, cnf;
  int rc = 1;
  uint32_t extent = 0, size = 0;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    *problem = path + " is not a file";
  } else if (status.st_size == 0) {
    *problem = path + " is empty (0 bytes)";
  } else if (status.st_size % kIsoSectorSize != 0) {
    *problem = path + " holds " + std::to_string(status.st_size) +
               " bytes, not a whole number of 2048-byte sectors (a damaged or cut-off image?)";
  } else if (!ReadAt(fd, uint64_t{kPrimaryDescriptorSector} * kIsoSectorSize, kIsoSectorSize, &sector) ||
             !IsVolumeDescriptor(sector)) {
    *problem = path + " is not an ISO 9660 disc image (no volume descriptor at sector 16)";
  } else {
    const uint8_t* root = &sector[kRootRecord];
    const uint32_t volumeSectors = Get32(&sector[kVolumeSpaceSize]);
    const uint32_t rootExtent = Get32(root + 2), rootSize = Get32(root + 10);
    const uint64_t bytes = static_cast<uint64_t>(status.st_size);
    // The size limit comes first, so a corrupt record cannot cause a huge allocation; the sums are
    // 64-bit because a 32-bit sector number times the sector size can overflow.
    if (rootSize > kLongestDirectory || uint64_t{rootExtent} * kIsoSectorSize + rootSize > bytes ||
        !ReadAt(fd, uint64_t{rootExtent} * kIsoSectorSize, rootSize, &folder) ||
        !FindSystemCnf(folder, &extent, &size)) {
      *problem = path + " has no SYSTEM.CNF in its root folder (not a PS2 game disc)";
    } else if (size > kLongestSystemCnf || uint64_t{extent} * kIsoSectorSize + size > bytes ||
               !ReadAt(fd, uint64_t{extent} * kIsoSectorSize, size, &cnf)) {
      *problem = "the SYSTEM.CNF of " + path + " lies outside the image";
    } else {
      iso->startup = BootFileOfSystemCnf(std::string(cnf.begin(), cnf.end()));
      iso->bytes = bytes;
      iso->sectors = bytes / kIsoSectorSize;
      iso->layerBreak = 0;
      std::vector<uint8_t> second;
      // A second layer has its own descriptor 16 sectors after its start, found where the first
      // volume ends. A volume of 2000000 sectors with a descriptor at sector 2000000 gives a break
      // of 1999984. Requiring more than 16 keeps the subtraction above zero and avoids matching
      // the first descriptor again.
      if (volumeSectors > kPrimaryDescriptorSector && uint64_t{volumeSectors + 1} * kIsoSectorSize <= bytes &&
          ReadAt(fd, uint64_t{volumeSectors} * kIsoSectorSize, kIsoSectorSize, &second) && IsVolumeDescriptor(second))
        iso->layerBreak = volumeSectors - kPrimaryDescriptorSector;
      if (iso->startup.empty())
        *problem = "the SYSTEM.CNF of " + path + " has no BOOT2 line naming a start-up file on cdrom0: "
                   "(not a PS2 game disc)";
      else
        rc = 0;
    }
  }
  close(fd);
  return rc;
}
