// The one record of all configuration values, with the run-time values that go with it.
// Field names are the configuration file's keys.
#pragma once

#include <cstdint>

constexpr int kPathSize = 1025;         // a path holds at most 1024 characters
constexpr int kLaunchKeyCount = 16;
constexpr int kTitleSize = 72;          // at most 71 characters are stored
constexpr int kMenuTitleSize = 41;      // 40 characters
constexpr int kCommandPathSize = 64;
constexpr int kPathPadCount = 30;
constexpr int kGuiColourCount = 8;

// Launch key indexes, in the order of their names in the file.
enum LaunchKey {
  kKeyAuto, kKeyCircle, kKeyCross, kKeySquare, kKeyTriangle, kKeyL1, kKeyR1, kKeyL2,
  kKeyR2, kKeyL3, kKeyR3, kKeyStart, kKeySelect, kKeyLeft, kKeyRight, kKeyEsr
};
extern const char* const launchKeyNames[kLaunchKeyCount];

struct Settings {
  char LK_Path[kLaunchKeyCount][kPathSize];
  char LK_Title[kLaunchKeyCount][kTitleSize];
  int LK_Set[kLaunchKeyCount];

  // Built-in command paths: the prefix and the sixteen commands.
  char Misc[kCommandPathSize];
  char Misc_PS2Disc[kCommandPathSize];
  char Misc_FileBrowser[kCommandPathSize];
  char Misc_PS2Browser[kCommandPathSize];
  char Misc_PS2Net[kCommandPathSize];
  char Misc_PS2PowerOff[kCommandPathSize];
  char Misc_HddManager[kCommandPathSize];
  char Misc_TextEditor[kCommandPathSize];
  char Misc_JpgViewer[kCommandPathSize];
  char Misc_Configure[kCommandPathSize];
  char Misc_Load_CNFprev[kCommandPathSize];
  char Misc_Load_CNFnext[kCommandPathSize];
  char Misc_Set_CNF_Path[kCommandPathSize];
  char Misc_Load_CNF[kCommandPathSize];
  char Misc_ShowFont[kCommandPathSize];
  char Misc_Debug_Info[kCommandPathSize];
  char Misc_About_KST[kCommandPathSize];

  char CNF_Path[kPathSize];
  int LK_auto_Timer;
  int Menu_Hide_Paths;
  int Init_CDVD_Check;
  int Init_Reset_IOP;
  int Menu_Pages;
  int GUI_Swap_Keys;
  char USBD_FILE[kPathSize];
  int NET_HOSTwrite;
  char Menu_Title[kMenuTitleSize];
  int Init_Delay;
  int USBKBD_USED;
  char USBKBD_FILE[kPathSize];
  char KBDMAP_FILE[kPathSize];
  int Menu_Show_Titles;
  int PathPad_Lock;
  char USBMASS_FILE[kPathSize];
  char LANG_FILE[kPathSize];
  char FONT_FILE[kPathSize];
  int JpgView_Timer;
  int JpgView_Trans;
  int JpgView_Full;
  int PSU_HugeNames;
  int PSU_DateNames;
  int PSU_NoOverwrite;
  int FB_NoIcons;

  // The GUI subset (also a skin configuration file's content).
  uint64_t GUI_Col[kGuiColourCount];  // 0xAABBGGRR
  char SKIN_FILE[kPathSize];
  char GUI_SKIN_FILE[kPathSize];
  int SKIN_Brightness;
  int TV_mode;
  int Screen_Interlace;
  int Screen_X;
  int Screen_Y;
  int Popup_Opaque;
  int Menu_Frame;
  int Show_Menu;
};

// The eight GUI colours a fresh record holds (Backgr, Frames, Select, Normal, Graph 1-4).
extern const uint64_t defaultGuiColours[kGuiColourCount];

// The current settings record. Always valid: before the first reset it holds the defaults.
Settings& CurrentSettings();
// The thirty favourite paths, cleared with every reset and saved in the same file.
extern char PathPad[kPathPadCount][kPathSize];

// Run-time values that belong to the configuration.
extern char KestrelDir[kPathSize];
extern char cnfFileName[kPathSize];
extern int cnfIndex;
extern int cnfCount;
extern char statusMessage[kPathSize * 2];

// Screen position defaults for the console's region, fixed before a file is read.
extern int defaultScreenX;
extern int defaultScreenY;

// Makes a fresh current record holding every default and empties the path pad.
void ResetSettings();
// Releases the record before another program starts; the next use sees the defaults.
void FreeSettings();

// The sixteen built-in command fields in the order of the command table, each with its
// file key and the UI string that names the command.
struct CommandField {
  const char* key;
  int uiString;
  char (Settings::*field)[kCommandPathSize];
};
constexpr int kCommandCount = 16;
extern const CommandField commandFields[kCommandCount];

// The prefix and the sixteen command paths built from the given UI string texts.
void BuildCommandPaths(Settings& settings, const char* (*uiText)(int number));
