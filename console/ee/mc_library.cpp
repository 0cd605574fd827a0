// The EE's memory-card library over the cards in their slots. Each call does its work at
// once under the IOP lock and leaves its result for mcSync, as the console's server
// would after the request went over.
#include <cstring>
#include <string>

#include "console/iop/iop_lock.h"
#include "console/iop/iop_model.h"
#include "console/devices/mc_service.h"
#include "iop/cardimg/card_file.h"
#include "iop/cardimg/card_ops.h"
#include "iop/cardimg/fat.h"
#include "main/platform/libmc.h"

namespace {

constexpr int kMaxOpenFiles = 32;

// An open file; its index in library.files is the descriptor the caller gets. generation is the
// port's value when the file was opened, and FileSlot compares it with the present one to turn
// away descriptors of an earlier card.
struct McFileSlot {
  bool used;
  int port;
  unsigned generation;
  CardFile file;
};

// All state between calls, touched under the IOP lock. There is room for one result, so a request
// made before mcSync replaces the result still waiting.
struct McLibrary {
  bool initialised = false;
  bool pending = false;
  int command = 0;
  int result = 0;
  McFileSlot files[kMaxOpenFiles];
  // The listing that a mcGetDir with a mode other than 0 continues.
  int listPort = -1;
  std::string listFolder;
  std::string listPattern;
  CardDir listDir;
  // Set when the pattern has no wildcard: ListInto then looks the one name up and does not read
  // the folder.
  bool listSingle = false;
};

McLibrary library;

// Asked again on each request, so a server module that is no longer resident makes the call return
// -1 and leaves no result for mcSync.
bool ServerReady() { return library.initialised && IopFindResidentModule("mcserv") > 0; }

// The request is done: its result waits for mcSync.
int Done(int command, int result) {
  library.pending = true;
  library.command = command;
  library.result = result;
  return 0;
}

// Card-operation failures as the card manager reports them.
int McResult(int rc) {
  // Values from 0 up pass through unchanged, which lets callers wrap calls whose success value is
  // a count.
  if (rc >= 0) return rc;
  switch (-rc) {
    case IO_ENOENT: case IO_EEXIST: return sceMcResNoEntry;
    case IO_ENOSPC: return sceMcResFullDevice;
    case IO_ENOTEMPTY: return sceMcResNotEmpty;
    case IO_ENXIO: return sceMcResNoCard;
    default: return sceMcResDeniedPermit;
  }
}

// The formatted card in a port, or the result that says why there is none.
int CardIn(int port, int slot, CardImage** card) {
  // On a bad port or slot *card is not written, so a caller that looks at card after a failure
  // must set it to null first, as mcGetInfo and mcFormat do.
  if (slot != 0 || port < 0 || port > 1) return sceMcResNoCard;
  *card = McSlotCard(port);
  if (*card == nullptr) return sceMcResNoCard;
  // An unformatted card is still handed out along with the error; mcFormat depends on that.
  return (*card)->formatted ? 0 : sceMcResNoFormat;
}

McFileSlot* FileSlot(int fd) {
  if (fd < 0 || fd >= kMaxOpenFiles || !library.files[fd].used) return nullptr;
  McFileSlot* slot = &library.files[fd];
  // A descriptor whose card was changed or taken out yields null here, but its slot stays used
  // until mcClose, mcInit or mcReset frees it.
  return slot->generation == McSlotGeneration(slot->port) && McSlotCard(slot->port) != nullptr
             ? slot
             : nullptr;
}

// "*" any run of characters, "?" any one.
bool Matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // Mismatch after a star: let the star take one more character and try again. With "*ab" and
      // "aab", the first try fails at the second "a"; the retry starts there and matches "ab".
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

void FillRecord(const CardDirEntry& entry, sceMcTblGetDir* record) {
  std::memset(record, 0, sizeof *record);
  // The year is stored low byte first: 0xD4, 0x07 gives 0x07D4, which is 2004. mcSetFileInfo packs
  // the same eight bytes the other way.
  auto time = [](const uint8_t* t, sceMcStDateTime* out) {
    out->Resv2 = t[0];
    out->Sec = t[1];
    out->Min = t[2];
    out->Hour = t[3];
    out->Day = t[4];
    out->Month = t[5];
    out->Year = static_cast<uint16_t>(t[6] | (t[7] << 8));
  };
  time(entry.created, &record->_Create);
  time(entry.modified, &record->_Modify);
  record->FileSizeByte = entry.length;
  record->AttrFile = entry.mode;
  record->Reserve2 = entry.attr;
  // The terminator is not copied; the memset above has already left zeroes after the name.
  std::memcpy(record->EntryName, entry.name, std::strlen(entry.name));
}

int ListInto(CardImage* card, int maxEntries, sceMcTblGetDir* table) {
  int count = 0;
  if (library.listSingle) {
    library.listSingle = false;
    // A request that continues this one finds nothing more: the folder listing of an
    // earlier request does not come back.
    library.listDir.cursor.ended = true;
    CardLookupResult found;
    const std::string path = library.listFolder + "/" + library.listPattern;
    // A missing or deleted entry gives a count of 0, not an error. maxEntries is tested first
    // because table may have no room at all.
    if (maxEntries > 0 && CardLookup(card, path.c_str(), &found) == 1 &&
        CardEntryLive(found.ref.entry))
      FillRecord(found.ref.entry, &table[count++]);
    return count;
  }
  CardDirEntry entry;
  // Stopping at maxEntries leaves listDir where it is, so a continuing request reads on from the
  // next entry.
  while (count < maxEntries) {
    const int rc = CardReadDir(card, &library.listDir, &entry);
    // An error after some records were filled returns their count, so the caller does not lose
    // them.
    if (rc < 0) return count > 0 ? count : McResult(rc);
    if (rc == 0) break;
    // Names that do not match use up no place in the table.
    if (Matches(library.listPattern.c_str(), entry.name)) FillRecord(entry, &table[count++]);
  }
  return count;
}

}  // namespace

int mcInit(int type) {
  IopLockGuard lock;
  if (type != MC_TYPE_MC || IopFindResidentModule("mcserv") <= 0) return -1;
  // A new binding to the server: descriptors of an earlier one are gone with it.
  for (McFileSlot& slot : library.files) slot.used = false;
  library.initialised = true;
  library.pending = false;
  library.listPort = -1;
  return 0;
}

// Drops open descriptors, the waiting result and the listing, but leaves initialised as it was, so
// no new mcInit is needed afterwards.
int mcReset() {
  IopLockGuard lock;
  for (McFileSlot& slot : library.files) slot.used = false;
  library.pending = false;
  library.listPort = -1;
  return 0;
}

int mcGetInfo(int port, int slot, int* type, int* freeClusters, int* format) {
  IopLockGuard lock;
  if (!ServerReady()) return -1;
  CardImage* card = nullptr;
  const int state = CardIn(port, slot, &card);
  // An unformatted card reports type PS2 with format 0, and the result says sceMcResNoFormat. The
  // outputs are filled before the state is checked so that they hold values on failures too.
  if (type) *type = card == nullptr ? sceMcTypeNoCard : sceMcTypePS2;
  if (format) *format = card != nullptr && card->formatted ? 1 : 0;
  if (freeClusters) *freeClusters = 0;
  if (state != 0) return Done(MC_FUNC_GET_INFO, state);
  if (freeClusters) {
    const int free = CardCountFreeClusters(card);
    *freeClusters = free < 0 ? 0 : free;
  }
  // The changed flag is only asked for once the card is known to be formatted; a missing or
  // unformatted card has returned above with its own result.
  return Done(MC_FUNC_GET_INFO, McSlotTakeChangedFlag(port) ? sceMcResChangedCard : sceMcResSucceed);
}

int mcGetDir(int port, int slot, const char* name, unsigned mode, int maxEntries,
             sceMcTblGetDir* table) {
  IopLockGuard lock;
  if (!ServerReady() || table == nullptr) return -1;
  CardImage* card;
  const int state = CardIn(port, slot, &card);
  if (state != 0) return Done(MC_FUNC_GET_DIR, state);
  // Any other mode continues the stored listing and ignores name, unless that listing belongs to
  // another port or was dropped; then the request starts a new one.
  if (mode == 0 || library.listPort != port) {
    const std::string text = name == nullptr ? "" : name;
    const size_t cut = text.rfind('/');
    library.listFolder = cut == std::string::npos ? "" : text.substr(0, cut);
    library.listPattern = cut == std::string::npos ? text : text.substr(cut + 1);
    library.listPort = port;
    library.listSingle = library.listPattern.find_first_of("*?") == std::string::npos;
    if (!library.listSingle) {
      const int rc = CardOpenDir(card, library.listFolder.empty() ? "/" : library.listFolder.c_str(),
                                 &library.listDir);
      if (rc < 0) {
        // The folder did not open, so listDir must not be continued; -1 makes the next request
        // start over.
        library.listPort = -1;
        return Done(MC_FUNC_GET_DIR, McResult(rc));
      }
    }
  }
  return Done(MC_FUNC_GET_DIR, ListInto(card, maxEntries, table));
}

int mcMkDir(int port, int slot, const char* name) {
  IopLockGuard lock;
  if (!ServerReady() || name == nullptr) return -1;
  CardImage* card;
  const int state = CardIn(port, slot, &card);
  return Done(MC_FUNC_MK_DIR, state != 0 ? state : McResult(CardMkdir(card, name)));
}

int mcDelete(int port, int slot, const char* name) {
  IopLockGuard lock;
  if (!ServerReady() || name == nullptr) return -1;
  CardImage* card;
  const int state = CardIn(port, slot, &card);
  if (state != 0) return Done(MC_FUNC_DELETE, state);
  const int rc = McDeleteCardEntry(card, name, false);
  return Done(MC_FUNC_DELETE, McResult(rc));
}

int mcSetFileInfo(int port, int slot, const char* name, const sceMcTblGetDir* info,
                  unsigned flags) {
  IopLockGuard lock;
  if (!ServerReady() || name == nullptr || info == nullptr) return -1;
  CardImage* card;
  const int state = CardIn(port, slot, &card);
  if (state != 0) return Done(MC_FUNC_SET_INFO, state);
  iox_stat_t stat{};
  auto time = [](const sceMcStDateTime& t, uint8_t* out) {
    const uint8_t bytes[8] = {t.Resv2, t.Sec, t.Min, t.Hour, t.Day, t.Month,
                              static_cast<uint8_t>(t.Year), static_cast<uint8_t>(t.Year >> 8)};
    std::memcpy(out, bytes, 8);
  };
  time(info->_Create, stat.ctime);
  time(info->_Modify, stat.mtime);
  stat.mode = info->AttrFile;
  // Only the fields named by flags are changed; the rest of stat is ignored by way of this mask.
  unsigned mask = 0;
  if (flags & MC_SFI_CREATE) mask |= FIO_CST_CT;
  if (flags & MC_SFI_MODIFY) mask |= FIO_CST_MT;
  if (flags & MC_SFI_ATTR) mask |= FIO_CST_MODE;
  int rc = CardChStat(card, name, &stat, mask);
  // The rename comes last because CardChStat still finds the entry by its old name. If the rename
  // fails, the times and attributes set before it remain.
  if (rc == 0 && (flags & MC_SFI_NAME)) {
    // The extra zeroed byte ends the name even when EntryName fills all kCardNameLen bytes.
    char newName[kCardNameLen + 1] = {};
    std::memcpy(newName, info->EntryName, kCardNameLen);
    rc = CardRename(card, name, newName);
  }
  return Done(MC_FUNC_SET_INFO, McResult(rc));
}

int mcOpen(int port, int slot, const char* name, int mode) {
  IopLockGuard lock;
  if (!ServerReady() || name == nullptr) return -1;
  CardImage* card;
  const int state = CardIn(port, slot, &card);
  if (state != 0) return Done(MC_FUNC_OPEN, state);
  // The lowest free descriptor is taken; with all 32 in use the request ends with
  // sceMcResUpLimitHandle.
  int fd = 0;
  while (fd < kMaxOpenFiles && library.files[fd].used) ++fd;
  if (fd == kMaxOpenFiles) return Done(MC_FUNC_OPEN, sceMcResUpLimitHandle);
  McFileSlot& file = library.files[fd];
  const int rc = CardOpenFile(card, name, mode, &file.file);
  if (rc < 0) return Done(MC_FUNC_OPEN, McResult(rc));
  // Marked used only after the open succeeded, so a failed open leaves the slot free.
  file.used = true;
  file.port = port;
  file.generation = McSlotGeneration(port);
  return Done(MC_FUNC_OPEN, fd);
}

int mcClose(int fd) {
  IopLockGuard lock;
  if (!ServerReady()) return -1;
  // FileSlot is not used here: a descriptor whose card has been changed must still be closable, or
  // its slot would stay taken.
  if (fd < 0 || fd >= kMaxOpenFiles || !library.files[fd].used)
    return Done(MC_FUNC_CLOSE, sceMcResDeniedPermit);
  library.files[fd].used = false;
  return Done(MC_FUNC_CLOSE, sceMcResSucceed);
}

int mcRead(int fd, void* buffer, int size) {
  IopLockGuard lock;
  if (!ServerReady()) return -1;
  McFileSlot* slot = FileSlot(fd);
  // A negative size is refused before the cast below would turn it into a huge unsigned one.
  if (slot == nullptr || buffer == nullptr || size < 0) return Done(MC_FUNC_READ, sceMcResDeniedPermit);
  return Done(MC_FUNC_READ, McResult(CardReadFile(McSlotCard(slot->port), &slot->file,
                                                  static_cast<uint8_t*>(buffer),
                                                  static_cast<uint32_t>(size))));
}

int mcWrite(int fd, const void* buffer, int size) {
  IopLockGuard lock;
  if (!ServerReady()) return -1;
  McFileSlot* slot = FileSlot(fd);
  if (slot == nullptr || buffer == nullptr || size < 0) return Done(MC_FUNC_WRITE, sceMcResDeniedPermit);
  return Done(MC_FUNC_WRITE, McResult(CardWriteFile(McSlotCard(slot->port), &slot->file,
                                                    static_cast<const uint8_t*>(buffer),
                                                    static_cast<uint32_t>(size))));
}

int mcSeek(int fd, int offset, int origin) {
  IopLockGuard lock;
  if (!ServerReady()) return -1;
  McFileSlot* slot = FileSlot(fd);
  if (slot == nullptr) return Done(MC_FUNC_SEEK, sceMcResDeniedPermit);
  return Done(MC_FUNC_SEEK, McResult(CardSeekFile(&slot->file, offset, origin)));
}

int mcFormat(int port, int slot) {
  IopLockGuard lock;
  if (!ServerReady()) return -1;
  CardImage* card = nullptr;
  const int state = CardIn(port, slot, &card);
  // Tests the card and not state, since an unformatted card has a nonzero state and is just what a
  // format is for.
  if (card == nullptr) return Done(MC_FUNC_FORMAT, state);
  if (library.listPort == port) library.listPort = -1;  // its listing is gone with it
  return Done(MC_FUNC_FORMAT, McResult(McFormatSlot(port)));
}

int mcSync(int mode, int* command, int* result) {
  (void)mode;  // every request is done by the time its call returns
  IopLockGuard lock;
  // Each result is handed out once: a second mcSync without a new request returns -1 and leaves
  // command and result untouched.
  if (!library.pending) return -1;
  library.pending = false;
  if (command) *command = library.command;
  if (result) *result = library.result;
  return 1;
}
