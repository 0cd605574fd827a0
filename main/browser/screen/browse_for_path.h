// The modal file and folder chooser: the file manager itself and the picker every other
// screen uses.
#pragma once

// Modes (what is being chosen) and their extension filters.
enum BrowseMode : int {
  kBrowseFileManager = 0,  // "*"  the file manager (MISC/FileBrowser)
  kBrowseElf = 1,          // "elf" program files
  kBrowseUsbdIrx = 2,      // "irx" USB driver module
  kBrowseSkinJpg = 3,      // "jpg" skin picture
  kBrowseGuiSkinJpg = 4,   // "jpg" GUI skin picture
  kBrowseKbdIrx = 5,       // "irx" USB keyboard driver module
  kBrowseKbdMap = 6,       // "kbd" keyboard map
  kBrowseCnf = 7,          // "cnf" configuration file
  kBrowseAnyFile = 8,      // "*"  any file (editor Open, skin configuration load)
  kBrowseSaveTarget = 9,   // ""   folder or file to save into (editor Save As)
  kBrowseViewerJpg = 10,   // "jpg" the picture viewer's own listing
  kBrowseMassIrx = 11,     // "irx" USB mass driver module
  kBrowseLanguage = 12,    // "lng" language file
  kBrowseFont = 13,        // "fnt" font file
  kBrowseSkinCnfSave = 14, // "*"  folder or file for saving a skin configuration
};

// path: 1025 bytes. 1 when a file was chosen (path holds it, "KST:/" + name when chosen
// with R3), 0 when a folder was chosen with Start in modes 9 and 14 (path holds the
// folder), -1 when the user left the screen.
int BrowseForPath(char* path, int mode);
