/*
 * Keeps an open file or folder in a heap object that the descriptor points to. Opening allocates
 * it, closing deletes it, and CardHandleOf checks kind and mount generation before giving it back.
 */
#include "iop/cardimg/card_handle.h"

#include <cstring>
#include <new>

int CardHandleOpen(CardImage* card, const char* name, int flags, bool folder,
                   unsigned generation, CardHandle** handle) {
  auto* fresh = new (std::nothrow) CardHandle{generation, folder, {}, {}};
  if (fresh == nullptr) return -IO_ENOMEM;
  const int rc = folder ? CardOpenDir(card, name, &fresh->dir)
                        : CardOpenFile(card, name, flags, &fresh->file);
  if (rc < 0) {
    // The caller's pointer is not set on failure, so the object has to be freed here.
    delete fresh;
    return rc;
  }
  *handle = fresh;
  return 0;
}

void CardHandleClose(void** privdata) {
  // Deleting null does nothing, so closing an already cleared descriptor has no effect.
  delete static_cast<CardHandle*>(*privdata);
  *privdata = nullptr;
}

CardHandle* CardHandleOf(void* privdata, bool folder, unsigned generation) {
  auto* handle = static_cast<CardHandle*>(privdata);
  if (handle == nullptr || handle->folder != folder || handle->generation != generation)
    return nullptr;
  return handle;
}

int CardHandleReadDir(CardImage* card, CardHandle* handle, iox_dirent_t* entry) {
  CardDirEntry found;
  const int rc = CardReadDir(card, &handle->dir, &found);
  if (rc <= 0) return rc;
  CardStatOfEntry(found, &entry->stat);
  // The copy below leaves out the terminator; these zeros supply it.
  std::memset(entry->name, 0, sizeof entry->name);
  std::memcpy(entry->name, found.name, std::strlen(found.name));
  return 1;
}
