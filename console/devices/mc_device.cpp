// The ROM's "mc" device: the memory cards in their slots through the I/O manager. It is
// registered as a device of the older kind (no extended operations), so the fio layer
// hands the memory-card mode words (0x8427 a folder, 0x8417 a file ...) through as they
// are; results are I/O error codes.
#include "console/devices/mc_service.h"
#include "iop/cardimg/card_handle.h"
#include "iop/platform/iomanx.h"
#include "iop/platform/loadcore.h"

namespace {

// The formatted card of the descriptor's slot: -ENXIO for an empty slot, -EIO for a card
// without a file system.
int SlotCard(int port, CardImage** card) {
  *card = McSlotCard(port);
  if (*card == nullptr) return -IO_ENXIO;
  return (*card)->formatted ? 0 : -IO_EIO;
}

// The card and state behind an open file or folder.
int HandleCard(iop_file_t* f, bool folder, CardImage** card, CardHandle** handle) {
  const int rc = SlotCard(f->unit, card);
  if (rc < 0) return rc;
  *handle = CardHandleOf(f->privdata, folder, McSlotGeneration(f->unit));
  return *handle == nullptr ? -IO_EBADF : 0;
}

int OpenHandle(iop_file_t* f, const char* name, int flags, bool folder) {
  CardImage* card;
  int rc = SlotCard(f->unit, &card);
  if (rc < 0) return rc;
  CardHandle* handle;
  rc = CardHandleOpen(card, name, flags, folder, McSlotGeneration(f->unit), &handle);
  if (rc < 0) return rc;
  f->privdata = handle;
  return 0;
}

int McOpen(iop_file_t* f, const char* name, int flags, int) {
  return OpenHandle(f, name, flags, false);
}

int McDopen(iop_file_t* f, const char* name) { return OpenHandle(f, name, 0, true); }

int McClose(iop_file_t* f) {
  CardHandleClose(&f->privdata);
  return 0;
}

int McRead(iop_file_t* f, void* buf, int size) {
  CardImage* card;
  CardHandle* handle;
  const int rc = HandleCard(f, false, &card, &handle);
  if (rc < 0) return rc;
  return CardReadFile(card, &handle->file, static_cast<uint8_t*>(buf), static_cast<uint32_t>(size));
}

int McWrite(iop_file_t* f, void* buf, int size) {
  CardImage* card;
  CardHandle* handle;
  const int rc = HandleCard(f, false, &card, &handle);
  if (rc < 0) return rc;
  return CardWriteFile(card, &handle->file, static_cast<const uint8_t*>(buf),
                       static_cast<uint32_t>(size));
}

int McLseek(iop_file_t* f, int offset, int whence) {
  CardImage* card;
  CardHandle* handle;
  const int rc = HandleCard(f, false, &card, &handle);
  if (rc < 0) return rc;
  return CardSeekFile(&handle->file, offset, whence);
}

int McDread(iop_file_t* f, iox_dirent_t* entry) {
  CardImage* card;
  CardHandle* handle;
  const int rc = HandleCard(f, true, &card, &handle);
  if (rc < 0) return rc;
  return CardHandleReadDir(card, handle, entry);
}

int McRemove(iop_file_t* f, const char* name) {
  CardImage* card;
  const int rc = SlotCard(f->unit, &card);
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

int McFormat(iop_file_t* f, const char*, const char*, void*, int) { return McFormatSlot(f->unit); }

int McInit(iop_device_t*) { return 0; }
int McDeinit(iop_device_t*) { return 0; }

iop_device_ops_t mcOps = {
    McInit,   McDeinit, McFormat, McOpen,   McClose,   McRead,   McWrite,   McLseek,
    nullptr,  McRemove, McMkdir,  McRmdir,  McDopen,   McClose,  McDread,   McGetstat,
    McChstat, McRename,
};

iop_device_t mcDevice = {"mc", IOP_DT_FS, 1, "Memory Card", &mcOps};

}  // namespace

int McmanStart(int, char**) {
  DelDrv("mc");
  return AddDrv(&mcDevice) == 0 ? MODULE_RESIDENT_END : MODULE_NO_RESIDENT_END;
}
