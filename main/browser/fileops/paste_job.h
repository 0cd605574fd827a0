// One paste in progress: its mode, the byte count and clock behind the progress box, the
// per-depth copy state (an open archive or attribute file per folder level), and the
// screens it talks to the user through. The browser fills the screens with its dialogs;
// the card tool with answers of its own.
#pragma once

#include <cstdint>

#include "main/browser/device_io/device_io.h"

enum PasteMode {
  kPastePlain = 0,      // Paste
  kPasteFromCard = 1,   // mcPaste from a memory card to another device
  kPasteIntoCard = 2,   // mcPaste from another device into a memory card
  kPasteExport = 3,     // psuPaste: a save folder into an archive file
  kPasteImport = 4,     // psuPaste: an archive file into a memory card
  kPasteRename = 5,     // Paste+Rename
};

// Kinds of the per-depth state.
enum CopyLevelKind {
  kLevelNone = 0,
  kLevelAttrWriting = 1,
  kLevelAttrReading = 2,
  kLevelArchiveWriting = 3,
  kLevelArchiveReading = 4,
};

constexpr int kCopyDepthSlots = 16;  // depths 0 to 15; a folder at depth 15 is refused
constexpr const char kAttributeFileName[] = "PS2_MC_Backup_Attributes.BUP.bin";

struct PasteScreens {
  int (*askYesNo)(const char* question);     // 1 when OK, -1 otherwise
  void (*showBox)(const char* text);         // the progress box
  void (*showMessage)(const char* text);     // the message line
  bool (*buttonPressed)();                   // any button since the last look
  int (*textInput)(char* buffer, int limit); // new length, -1 when cancelled
  int64_t (*now)();                          // milliseconds
};

struct CopyLevel {
  DevHandle handle = -1;
  int kind = kLevelNone;
};

struct PasteJob {
  int mode = kPastePlain;
  PasteScreens screens{};
  int showMode = 1;         // the browser's title display (2: game titles)
  int64_t bytesPasted = 0;
  int64_t pasteStart = 0;
  CopyLevel levels[kCopyDepthSlots];
  uint32_t memberCount = 0;
  // An archive being imported: the name its folder gets (null: the name in the archive)
  // and the bytes it takes on a card.
  const char* importName = nullptr;
  long long importBytes = 0;
  // Progress: whether the box was drawn in this paste and for the file being copied,
  // and when and at what count it was last drawn.
  bool boxShown = false;
  bool progressStarted = false;
  int64_t lastProgressTime = 0;
  int64_t lastProgressBytes = 0;
  // Why the last step failed, for callers that can print it ("" when not known).
  char failure[160] = "";
};

// Notes why a step failed (the first reason given is kept).
void NoteFailure(PasteJob& job, const char* format, ...) __attribute__((format(printf, 2, 3)));
