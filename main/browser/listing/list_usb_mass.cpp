// USB mass storage (mass: and mass1: to mass9:) through the ROM file-I/O client, and the
// probe of which units are present.
#include <cstdio>

#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/file_list.h"
#include "main/platform/fileio.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"

// Fills listing.massUnitChars with the digit of each unit that answers fioGetstat and 0 for one
// that doesn't. A hit sets multiUnit, which stops ListUsbMass from calling this again; nothing
// here clears it.
void ProbeUsbMassUnits() {
  if (usbMassUnits < 2) return;
  // The wait applies only once a unit has answered; until then every call probes afresh.
  if (listing.multiUnit && TimerNow() - listing.lastProbeTime < kMassProbeIntervalMillis) return;
  const int units = usbMassUnits < kMassUnitCount ? usbMassUnits : kMassUnitCount;
  for (int unit = 0; unit < units; ++unit) {
    // "mass9:/" is seven characters and its NUL, so one-digit units fill this exactly.
    char device[8];
    std::snprintf(device, sizeof device, "mass%d:/", unit);
    io_stat_t stat;
    if (fioGetstat(device, &stat) >= 0) {
      listing.massUnitChars[unit] = static_cast<char>('0' + unit);
      listing.multiUnit = true;
      listing.lastProbeTime = TimerNow();
    } else {
      listing.massUnitChars[unit] = 0;
    }
  }
}

int ListUsbMass(const char* path, FileEntry* entries, int room) {
  LoadUsbMassModules();
  if (!listing.multiUnit) ProbeUsbMassUnits();
  listing.sizesValid = listing.timesValid = true;
  const int fd = fioDopen(path);
  if (fd < 0) return 0;
  int made = 0;
  io_dirent_t dirent;
  // Room is tested before the read, so a full array ends the loop without fetching another record.
  while (made < room && fioDread(fd, &dirent) > 0) {
    dirent.name[sizeof dirent.name - 1] = '\0';
    const uint32_t kind = dirent.stat.mode & FIO_SO_IFMT;
    if (kind == FIO_SO_IFDIR) {
      // Skipped before made++ so that dot names use up no slot.
      if (IsDotName(dirent.name)) continue;
      FillEntry(entries[made++], dirent.name, kSynthFolderAttr, 0, dirent.stat.ctime, dirent.stat.mtime);
    } else if (kind == FIO_SO_IFREG) {
      FillEntry(entries[made++], dirent.name, kSynthFileAttr, dirent.stat.size, dirent.stat.ctime,
                dirent.stat.mtime);
    }
  }
  fioDclose(fd);
  return made;
}
