/*
 * Turns a console folder and its console.ini into settings, and brings the modelled console up and
 * down from them. LoadConsoleSettings reads the file into the caller's settings and then makes
 * what the folder lacks; ConsolePowerOn takes the result, keeps a copy in one file-wide object and
 * sets up clock, IOP, disc drive, boot modules, cards and disk. ConsoleFolderPath resolves names
 * against that copy, so it gives the right folder only once power-on has stored it. Bad lines in
 * console.ini are reported and skipped, and do not stop a start.
 */
#include "console/console_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/clock.h"
#include "console/devices/disc_standin.h"
#include "console/iop/iop_model.h"
#include "console/devices/mc_service.h"
#include "console/devices/ata_disk.h"
#include "main/platform/sifrpc.h"

namespace {

// Replaced at each power-on and left alone at power-off, so the last console's settings can still
// be read afterwards.
ConsoleSettings current;

// Follows symbolic links, so a link to a folder counts. Any failure of stat reads as missing, and
// the mkdir that follows then reports the reason.
bool FolderExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Strips line ends only from the right, which is enough for a blank line too: "\n" shrinks to
// nothing from its end. Text of blanks alone gives "".
std::string Trim(const std::string& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                         text[end - 1] == '\n'))
    --end;
  return text.substr(start, end - start);
}

// "40G", "512M", "1000000" -> bytes, in binary units as the disk tool reads sizes (40G
// is 40 GiB); 0 when the text is no size or one too large to hold.
unsigned long long ParseSize(const std::string& text) {
  // strtoull would also take leading blanks and a sign, and turn "-1" into a huge number, so the
  // first character must be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise look like a new one.
  errno = 0;
  const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0) return 0;
  int shift = 0;
  switch (*end) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    case 'T': case 't': shift = 40; break;
    case '\0': return number;
    default: return 0;
  }
  // Anything after the unit is refused, so "40GB" is no size. The comparison is made before
  // shifting, as the shift would drop high bits silently: with T the largest number accepted is
  // 16777215.
  if (end[1] != '\0' || number > (~0ULL >> shift)) return 0;
  return number << shift;
}

// Written only when console.ini is missing, so a change here does not reach existing folders. The
// start that writes it has already done its reading and runs on the defaults in ConsoleSettings,
// so values here need to agree with those.
const char kDefaultIni[] =
    "# kestrel console model\n"
    "# region: J (Japan), A (America), E (Europe, PAL), H (Asia), C (China)\n"
    "region = A\n"
    "# hard-disk image (empty: no disk; hdd.img is made when missing) and the size of a\n"
    "# newly made one (K, M, G, T: powers of 1024, so 40G is 40 GiB)\n"
    "hdd_image = hdd.img\n"
    "hdd_size = 40G\n"
    "# disc in the drive (a missing file: no disc) and its type (auto: from its content)\n"
    "disc_image = disc.iso\n"
    "disc_type = auto\n"
    "# command that is handed the host file of a started program (empty: report only)\n"
    "external_runner =\n"
    "# network adapter: slirp (reach the FTP server on 127.0.0.1, no privileges needed),\n"
    "# tap (a tap device named by tap_name, needs root) or none\n"
    "network = slirp\n"
    "tap_name = kestrel0\n"
    "# slirp: the 127.0.0.1 port of the FTP server, and its passive data ports\n"
    "ftp_port = 2121\n"
    "ftp_passive_ports = 2122-2129\n"
    "# the FTP login (ftp_user, ftp_password) and the idle time-out in seconds\n"
    "ftp_idle_timeout = 300\n"
    "# seconds an FTP connection has to log in, and a command line to arrive\n"
    "ftp_login_timeout = 30\n";

// Gives 1 to 65535, or 0 for anything else, including trailing text. The time-outs go through it
// as well, which limits them to 65535 seconds.
int PortNumber(const std::string& text) {
  char* end = nullptr;
  const long port = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0' && port > 0 && port < 65536 ? static_cast<int>(port) : 0;
}

// The network adapter's and the FTP server's settings; false for a bad or unknown one.
bool ReadNetworkSetting(const std::string& name, const std::string& value, ConsoleSettings& settings) {
  // Each branch tests name and value together, so a known name with a bad value falls through to
  // the final false; ReadIni then asks IsKnownSetting which of the two was wrong.
  if (name == "network" && (value == "slirp" || value == "tap" || value == "none")) {
    settings.network = value;
  } else if (name == "tap_name" && !value.empty() && value.size() < 16) {
    // At most 15 characters, because a Linux interface name has 16 bytes including its terminator.
    settings.tapName = value;
  } else if (name == "ftp_port" && PortNumber(value) > 0) {
    settings.ftpHostPort = PortNumber(value);
  } else if (name == "ftp_passive_ports" && value.find('-') != std::string::npos) {
    const int first = PortNumber(value.substr(0, value.find('-')));
    const int last = PortNumber(value.substr(value.find('-') + 1));
    // An unreadable port arrives as 0, so these two comparisons reject it as well as ports below
    // 1024 and reversed ranges. Equal ends are allowed and give a single port.
    if (first < 1024 || last < first) return false;
    settings.ftpPassiveFirst = first;
    settings.ftpPassiveLast = last;
  } else if (name == "ftp_user" && !value.empty()) {
    settings.ftpUser = value;
  } else if (name == "ftp_password" && !value.empty()) {
    settings.ftpPassword = value;
  } else if (name == "ftp_idle_timeout" && PortNumber(value) > 0) {
    settings.ftpIdleTimeout = PortNumber(value);
  } else if (name == "ftp_login_timeout" && PortNumber(value) > 0) {
    settings.ftpLoginTimeout = PortNumber(value);
  } else {
    return false;
  }
  return true;
}

// Whether the name is one of the keys console.ini knows, so a rejected line can say
// whether its name or its value was wrong.
bool IsKnownSetting(const std::string& name) {
  // A new key must be added here too, or a bad value for it is reported as an unknown setting.
  for (const char* known : {"region", "hdd_image", "hdd_size", "disc_image", "disc_type", "external_runner",
                            "network", "tap_name", "ftp_port", "ftp_passive_ports", "ftp_user",
                            "ftp_password", "ftp_idle_timeout", "ftp_login_timeout"})
    if (name == known) return true;
  return false;
}

// Fails only when the file cannot be opened. Settings not named in it keep the value the caller
// passed in, and when a name appears twice the later good line wins.
int ReadIni(const std::string& path, ConsoleSettings& settings) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  char line[2048];
  int lineNumber = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    ++lineNumber;
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    // Splits at the first equals sign, so a value may contain more of them: "external_runner = run
    // --x=1" gives "run --x=1".
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "kestrel: %s:%d: expected name = value\n", path.c_str(), lineNumber);
      continue;
    }
    const std::string name = Trim(text.substr(0, equals));
    const std::string value = Trim(text.substr(equals + 1));
    // The length is tested first because strchr also finds the terminating zero, and would so
    // accept an empty value.
    if (name == "region" && value.size() == 1 && std::strchr("JAEHC", value[0]) != nullptr) {
      settings.region = value[0];
    } else if (name == "hdd_image") {
      // Empty is a valid value here and means no disk, so it is stored and not reported.
      settings.hddImage = value;
    } else if (name == "hdd_size" && ParseSize(value) > 0) {
      settings.hddSizeBytes = ParseSize(value);
    } else if (name == "disc_image") {
      settings.discImage = value;
    } else if (name == "disc_type") {
      settings.discType = value.empty() ? "auto" : value;
    } else if (name == "external_runner") {
      settings.externalRunner = value;
    } else if (ReadNetworkSetting(name, value, settings)) {
    } else if (IsKnownSetting(name)) {
      // Reached when the name is known but no branch above took the value, as with "region = X" or
      // "hdd_size = 40GB".
      std::fprintf(stderr, "kestrel: %s:%d: bad value \"%s\" for %s; the default is kept\n",
                   path.c_str(), lineNumber, value.c_str(), name.c_str());
    } else {
      std::fprintf(stderr, "kestrel: %s:%d: unknown setting \"%s\" (ignored)\n", path.c_str(),
                   lineNumber, name.c_str());
    }
  }
  std::fclose(file);
  return 0;
}

// Starts one of the console's own module images as the booting environment left it.
void StartBootModule(const char* name) {
  // The result of the start is not looked at, so power-on continues whatever the module returns.
  const std::vector<unsigned char> image = MakeIopModuleImage(name);
  int result = 0;
  SifExecModuleBuffer(image.data(), static_cast<unsigned>(image.size()), 0, nullptr, &result);
}

// At a start, an image console.ini names that is not there is said, as a bad value is:
// the console goes on without a disk, or with an empty drive. The default disc.iso is
// left unsaid: its absence is the usual "no disc".
void ReportMissingNamedImages(const ConsoleSettings& settings, bool discThere) {
  // Resolved through the stored settings, so this must run after ConsolePowerOn has set them, and
  // after the disk's power-on so that an image just made counts as there.
  const std::string disk = ConsoleFolderPath(settings.hddImage);
  struct stat info;
  if (!settings.hddImage.empty() && stat(disk.c_str(), &info) != 0)
    std::fprintf(stderr, "kestrel: hdd_image %s in console.ini: %s is not there; the console has no disk\n",
                 settings.hddImage.c_str(), disk.c_str());
  if (!settings.discImage.empty() && !discThere && settings.discImage != ConsoleSettings{}.discImage)
    std::fprintf(stderr, "kestrel: disc_image %s in console.ini: %s is not there; the drive is empty\n",
                 settings.discImage.c_str(), ConsoleFolderPath(settings.discImage).c_str());
}

}  // namespace

// An empty name gives the folder itself, so callers for whom empty means "none" must test for that
// first. Absolute paths pass unchanged; "hdd.img" in folder "k" becomes "k/hdd.img".
std::string ConsoleFolderPath(const std::string& relative) {
  if (relative.empty()) return current.folder;
  if (relative[0] == '/') return relative;
  return current.folder + "/" + relative;
}

const ConsoleSettings& CurrentConsoleSettings() { return current; }

// Returns 0 when console.ini was read and 1 when it could not be opened, and creates nothing.
int ReadConsoleSettings(ConsoleSettings& settings) {
  return ReadIni(settings.folder + "/console.ini", settings) == 0 ? 0 : 1;
}

// The folder, the USB and host folders and console.ini are made only when missing; a
// new console.ini is written beside and renamed into place, so it is whole or absent.
int PrepareConsoleFolder(const ConsoleSettings& settings) {
  // mkdir makes one level only, so the parent must exist. This is the one failure that returns -1;
  // the later ones are reported and the start goes on.
  if (!FolderExists(settings.folder) && mkdir(settings.folder.c_str(), 0777) != 0) {
    std::fprintf(stderr, "kestrel: cannot create the console folder %s: %s\n",
                 settings.folder.c_str(), std::strerror(errno));
    return -1;
  }
  for (const char* sub : {"mass", "host"}) {
    const std::string path = settings.folder + "/" + sub;
    if (!FolderExists(path) && mkdir(path.c_str(), 0777) != 0)
      std::fprintf(stderr, "kestrel: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
  }
  const std::string ini = settings.folder + "/console.ini";
  struct stat info;
  if (stat(ini.c_str(), &info) == 0) return 0;
  const std::string partial = ini + ".new";
  std::FILE* file = std::fopen(partial.c_str(), "w");
  // From here written gathers the outcome of each step. It stands last in the next two conditions
  // so that flush, sync and above all close run even after an earlier failure. The sync before the
  // rename keeps a crash from leaving an empty console.ini under its final name.
  bool written = file != nullptr && std::fputs(kDefaultIni, file) >= 0;
  if (file != nullptr) written = std::fflush(file) == 0 && fsync(fileno(file)) == 0 && written;
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written || std::rename(partial.c_str(), ini.c_str()) != 0) {
    std::fprintf(stderr, "kestrel: cannot write %s: %s\n", ini.c_str(), std::strerror(errno));
    // Clears away the half-made file. The function still returns 0, since the settings in memory
    // are enough to run.
    std::remove(partial.c_str());
  }
  return 0;
}

// Returns 0 for a folder with a readable console.ini, 1 when there was none to read and -1 when
// the folder cannot be made. Reading must come before preparing: preparing writes the file, and a
// new folder could then no longer be told from an old one.
int LoadConsoleSettings(ConsoleSettings& settings) {
  const int fresh = ReadConsoleSettings(settings);
  if (PrepareConsoleFolder(settings) < 0) return -1;
  // Only ever switched on here, so a caller that set it beforehand keeps it.
  if (fresh == 1) settings.createMissingImages = true;
  return fresh;
}

int ConsolePowerOn(const ConsoleSettings& settings) {
  // Stored first because ConsoleFolderPath, used further down, depends on it.
  current = settings;
  ConsoleUseVirtualClock(settings.virtualClock);
  IopReset();
  IopClearModuleStartLog();
  // An empty setting is kept from ConsoleFolderPath, which would answer with the console folder;
  // that exists, so stat would take it for a disc.
  const std::string disc = settings.discImage.empty() ? "" : ConsoleFolderPath(settings.discImage);
  struct stat discInfo;
  const bool discThere = !disc.empty() && stat(disc.c_str(), &discInfo) == 0;
  // A missing image is passed as "", an empty drive. An unknown type is reported and power-on
  // continues.
  if (DiscInsert(discThere ? disc : "", settings.discType) < 0)
    std::fprintf(stderr, "kestrel: unknown disc type \"%s\"\n", settings.discType.c_str());
  // What the booting environment leaves resident: the ROM's serial, memory-card and pad
  // modules always; the USB drivers after a boot from USB storage; the network modules
  // after a boot from a network host.
  for (const char* name : {"sio2man", "mcman", "mcserv", "padman"}) StartBootModule(name);
  // Gathers the names of the images made by the two calls below, for one message naming them
  // together.
  std::vector<std::string> made;
  McServicePowerOn(settings, settings.createMissingImages, &made);
  if (AtaPowerOn(settings, settings.createMissingImages)) made.push_back(settings.hddImage);
  if (!made.empty()) {
    std::string names;
    for (const std::string& name : made) names += (names.empty() ? "" : ", ") + name;
    std::printf("kestrel: made the missing console images in %s: %s\n", settings.folder.c_str(), names.c_str());
  }
  // Said only when images may be made; otherwise a missing image passes without this message.
  if (settings.createMissingImages) ReportMissingNamedImages(settings, discThere);
  const std::string& boot = settings.bootPath;
  // A test for the beginning of the path, so "mass:/X" and "mass0:/X" both match; a boot from any
  // other device adds no modules.
  if (boot.rfind("mass", 0) == 0) {
    for (const char* name : {"USB_driver", "usbhdfsd"}) StartBootModule(name);
  } else if (boot.rfind("host", 0) == 0) {
    for (const char* name : {"dev9_driver", "SMAP_driver", "host_driver"}) StartBootModule(name);
  }
  return 0;
}

// Resets the IOP, and with it the loaded modules, before the disc, cards and disk are taken away.
// The clock returns to real time, so a later user does not inherit a virtual one that nobody
// advances.
void ConsolePowerOff() {
  IopReset();
  DiscEject();
  McServicePowerOff();
  AtaPowerOff();
  ConsoleUseVirtualClock(false);
}
