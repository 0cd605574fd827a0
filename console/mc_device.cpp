// The ROM's "mc" device: the memory cards in their slots through the I/O manager. It is
// registered as a device of the older kind (no extended operations), so the fio layer
// hands the memory-card mode words (0x8427 a folder, 0x8417 a file ...) through as they
// are; results are I/O error codes.
#include <cstring>
#include <new>

#include "console/mc_service.h"
#include "iop/cardimg/card_file.h"
#include "iop/cardimg/card_ops.h"
#include "iop/cardimg/format.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"

namespace {

// Holds the slot's generation at the time of opening, so that OpenCard can tell when the
// descriptor no longer belongs to what is in the slot.
struct McOpenFile {
  unsigned generation;
  CardFile file;
};
struct McOpenDir {
  unsigned generation;
  CardDir dir;
};

// The formatted card of the descriptor's slot: -ENXIO for an empty slot, -EIO for a card
// without a file system.
int SlotCard(int port, CardImage** card) {
  *card = McSlotCard(port);
  // Tested first, since the next line reads through the pointer.
  if (*card == nullptr) return -IO_ENXIO;
  return (*card)->formatted ? 0 : -IO_EIO;
}

// Shared by files and folders: Open is McOpenFile or McOpenDir, and both carry a generation. The
// slot is checked before the descriptor, so an empty slot gives -ENXIO even for a stale
// descriptor.
template <typename Open>
int OpenCard(iop_file_t* f, CardImage** card, Open** open) {
  const int rc = SlotCard(f->unit, card);
  if (rc < 0) return rc;
  *open = static_cast<Open*>(f->privdata);
  // A descriptor opened under an earlier generation is refused, so its saved position is not
  // applied to another card.
  if (*open == nullptr || (*open)->generation != McSlotGeneration(f->unit)) return -IO_EBADF;
  return 0;
}

int McOpen(iop_file_t* f, const char* name, int flags, int) {
  CardImage* card;
  int rc = SlotCard(f->unit, &card);
  if (rc < 0) return rc;
  // The nothrow form gives a null pointer that can be turned into an I/O error code, where plain
  // new would throw through the I/O manager.
  auto* open = new (std::nothrow) McOpenFile{McSlotGeneration(f->unit), {}};
  if (open == nullptr) return -IO_ENOMEM;
  rc = CardOpenFile(card, name, flags, &open->file);
  if (rc < 0) {
    // The descriptor has not received the object yet, so it must be freed here.
    delete open;
    return rc;
  }
  // From here the descriptor owns the object, until McClose deletes it.
  f->privdata = open;
  return 0;
}

int McClose(iop_file_t* f) {
  // No card is asked for, so a file can be closed after its card has left the slot. Deleting a
  // null pointer does nothing.
  delete static_cast<McOpenFile*>(f->privdata);
  f->privdata = nullptr;
  return 0;
}

int McRead(iop_file_t* f, void* buf, int size) {
  CardImage* card;
  McOpenFile* open;
  const int rc = OpenCard(f, &card, &open);
  if (rc < 0) return rc;
  return CardReadFile(card, &open->file, static_cast<uint8_t*>(buf), static_cast<uint32_t>(size));
}

int McWrite(iop_file_t* f, void* buf, int size) {
  CardImage* card;
  McOpenFile* open;
  const int rc = OpenCard(f, &card, &open);
  if (rc < 0) return rc;
  return CardWriteFile(card, &open->file, static_cast<const uint8_t*>(buf),
                       static_cast<uint32_t>(size));
}

int McLseek(iop_file_t* f, int offset, int whence) {
  CardImage* card;
  McOpenFile* open;
  const int rc = OpenCard(f, &card, &open);
  if (rc < 0) return rc;
  // The seek itself works without the card, but OpenCard has still refused an empty slot or a
  // stale descriptor.
  return CardSeekFile(&open->file, offset, whence);
}

int McRemove(iop_file_t* f, const char* name) {
  CardImage* card;
  const int rc = SlotCard(f->unit, &card);
  // The final false is what sets this apart from McRmdir, which passes true to the same function.
  return rc < 0 ? rc : McDeleteCardEntry(card, name, false);
}

int McRmdir(iop_file_t* f, const char* name) {
  CardImage* card;
  const int rc = SlotCard(f->unit, &card);
  return rc < 0 ? rc : McDeleteCardEntry(card, name, true);
}

int McMkdir(iop_file_t* f, const char* name, int) {
  CardImage* card;
  const int rc = SlotCard(f->unit, &card);
  return rc < 0 ? rc : CardMkdir(card, name);
}

int McDopen(iop_file_t* f, const char* name) {
  CardImage* card;
  int rc = SlotCard(f->unit, &card);
  if (rc < 0) return rc;
  // Follows the same ownership as McOpen: freed here on failure, otherwise held by the descriptor
  // until McDclose.
  auto* open = new (std::nothrow) McOpenDir{McSlotGeneration(f->unit), {}};
  if (open == nullptr) return -IO_ENOMEM;
  rc = CardOpenDir(card, name, &open->dir);
  if (rc < 0) {
    delete open;
    return rc;
  }
  f->privdata = open;
  return 0;
}

int McDclose(iop_file_t* f) {
  delete static_cast<McOpenDir*>(f->privdata);
  f->privdata = nullptr;
  return 0;
}

int McDread(iop_file_t* f, iox_dirent_t* entry) {
  CardImage* card;
  McOpenDir* open;
  int rc = OpenCard(f, &card, &open);
  if (rc < 0) return rc;
  CardDirEntry found;
  rc = CardReadDir(card, &open->dir, &found);
  // Zero and negative results go back unchanged with entry untouched; 1 means that entry has been
  // filled.
  if (rc <= 0) return rc;
  CardStatOfEntry(found, &entry->stat);
  // Cleared first because the copy below leaves out the NUL. Without this, "AB" read into an entry
  // that held "LONG" would come out as "ABNG".
  std::memset(entry->name, 0, sizeof entry->name);
  std::memcpy(entry->name, found.name, std::strlen(found.name));
  return 1;
}

int McGetstat(iop_file_t* f, const char* name, iox_stat_t* stat) {
  CardImage* card;
  const int rc = SlotCard(f->unit, &card);
  return rc < 0 ? rc : CardGetStat(card, name, stat);
}

int McChstat(iop_file_t* f, const char* name, iox_stat_t* stat, unsigned int mask) {
  CardImage* card;
  const int rc = SlotCard(f->unit, &card);
  return rc < 0 ? rc : CardChStat(card, name, stat, mask);
}

int McRename(iop_file_t* f, const char* oldName, const char* newName) {
  CardImage* card;
  const int rc = SlotCard(f->unit, &card);
  return rc < 0 ? rc : CardRename(card, oldName, newName);
}

int McFormat(iop_file_t* f, const char*, const char*, void*, int) {
  // Does not go through SlotCard, which would refuse an unformatted card with -EIO, the very card
  // that needs formatting.
  CardImage* card = McSlotCard(f->unit);
  return card == nullptr ? -IO_ENXIO : CardFormat(card);
}

int McInit(iop_device_t*) { return 0; }
int McDeinit(iop_device_t*) { return 0; }

// Filled by position, so the order must match the fields of iop_device_ops_t; the null holds the
// place of an operation this device does not offer.
iop_device_ops_t mcOps = {
    McInit,   McDeinit, McFormat, McOpen,   McClose,   McRead,   McWrite,   McLseek,
    nullptr,  McRemove, McMkdir,  McRmdir,  McDopen,   McDclose, McDread,   McGetstat,
    McChstat, McRename,
};

// Has static storage because AddDrv is given its address, and the operations table it points to
// must outlive the registration as well.
iop_device_t mcDevice = {"mc", IOP_DT_FS, 1, "Memory Card", &mcOps};

}  // namespace

int McmanStart(int, char**) {
  // Removes an "mc" device left by an earlier start before adding it again. The result is ignored,
  // since on a first start there may be none to remove.
  DelDrv("mc");
  return AddDrv(&mcDevice) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}
