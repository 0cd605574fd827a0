// The memory-card service stand-in: the cards in slots mc0: and mc1: are card-image
// files of the console folder (mc0.ps2, mc1.ps2), served with the same card-image
// format code as the card-image device. It is reached through the ROM modules' "mc"
// device of the I/O manager (registered when "mcman" starts) and through the EE's
// memory-card library (usable once "mcserv" is resident).
#pragma once

#include <string>
#include <vector>

#include "console/console_model.h"
#include "iop/cardimg/card_image.h"

// Puts the cards into their slots. With createMissing a missing image is created as a
// formatted 8 MiB card with spare areas (its name added to `made`); otherwise a missing
// image is an empty slot.
void McServicePowerOn(const ConsoleSettings& settings, bool createMissing,
                      std::vector<std::string>* made = nullptr);
// Takes the cards out (closing their images).
void McServicePowerOff();

// Creates a host file holding a freshly formatted card of `bytes` bytes (with spare areas
// when the size is a multiple of 528), with the folder `folder` made on it when one is
// given; 0 or a negative code.
int McCreateFormattedImage(const char* hostPath, unsigned bytes, const char* folder = nullptr);

// The card in a slot (port 0 or 1), or null for an empty slot. Callers hold the IOP lock.
CardImage* McSlotCard(int port);
// True once per inserted card: the first information request after it was inserted.
bool McSlotTakeChangedFlag(int port);
// Changes with every insertion and every format, so that descriptors of a card taken out
// or of its former file system are refused.
unsigned McSlotGeneration(int port);
// Formats the card in a slot: 0, -IO_ENXIO for an empty slot, or the format's code.
int McFormatSlot(int port);

// Removal as the card manager does it: a file (unless folderOnly), or a folder that holds
// nothing (-IO_ENOTEMPTY otherwise).
int McDeleteCardEntry(CardImage* card, const char* name, bool folderOnly);

// ROM module entries (module table names "sio2man", "mcman", "mcserv").
int Sio2manStart(int argc, char** argv);
int McmanStart(int argc, char** argv);
int McservStart(int argc, char** argv);
