// What an open descriptor of a card device holds: a file or a folder of one card, and
// the mount it was opened under, so that a descriptor outliving its card is refused.
// The card-image device and the memory-card service share it.
#pragma once

#include "iop/cardimg/card_file.h"
#include "iop/cardimg/card_ops.h"

struct CardHandle {
  unsigned generation;
  bool folder;
  CardFile file;
  CardDir dir;
};

// Opens a file (or, with folder set, a folder) into a new handle: 0 with *handle set,
// or the card operation's negative code.
int CardHandleOpen(CardImage* card, const char* name, int flags, bool folder,
                   unsigned generation, CardHandle** handle);
// Releases a descriptor's handle and clears the descriptor's pointer.
void CardHandleClose(void** privdata);
// The handle behind a descriptor when it is of the kind asked for and belongs to the
// current mount, else null.
CardHandle* CardHandleOf(void* privdata, bool folder, unsigned generation);
// The next live entry of a folder handle in the I/O manager's layout: 1, 0 when none is
// left, negative for a damaged card.
int CardHandleReadDir(CardImage* card, CardHandle* handle, iox_dirent_t* entry);
