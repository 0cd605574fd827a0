/*
 * Owns the single settings record on the heap and fills it with defaults. CurrentSettings creates
 * it on first use through ResetSettings, which builds a complete new record before replacing the
 * old one. A reference from CurrentSettings therefore must not be kept across ResetSettings or
 * FreeSettings, since both destroy the record it points to.
 */
#include "main/config/settings.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "main/display/ui_strings.h"

// Indexed by LaunchKey, so the order must match that enum.
const char* const launchKeyNames[kLaunchKeyCount] = {
    "auto", "Circle", "Cross", "Square", "Triangle", "L1",    "R1",   "L2",
    "R2",   "L3",     "R3",    "Start",  "Select",   "Left",  "Right", "ESR"};

const CommandField commandFields[kCommandCount] = {
    {"Misc_PS2Disc", 15, &Settings::Misc_PS2Disc},
    {"Misc_FileBrowser", 16, &Settings::Misc_FileBrowser},
    {"Misc_PS2Browser", 17, &Settings::Misc_PS2Browser},
    {"Misc_PS2Net", 18, &Settings::Misc_PS2Net},
    {"Misc_PS2PowerOff", 19, &Settings::Misc_PS2PowerOff},
    {"Misc_HddManager", 20, &Settings::Misc_HddManager},
    {"Misc_TextEditor", 21, &Settings::Misc_TextEditor},
    {"Misc_JpgViewer", 22, &Settings::Misc_JpgViewer},
    {"Misc_Configure", 23, &Settings::Misc_Configure},
    {"Misc_Load_CNFprev", 24, &Settings::Misc_Load_CNFprev},
    {"Misc_Load_CNFnext", 25, &Settings::Misc_Load_CNFnext},
    {"Misc_Set_CNF_Path", 26, &Settings::Misc_Set_CNF_Path},
    {"Misc_Load_CNF", 27, &Settings::Misc_Load_CNF},
    {"Misc_ShowFont", 28, &Settings::Misc_ShowFont},
    {"Misc_Debug_Info", 299, &Settings::Misc_Debug_Info},
    {"Misc_About_KST", 323, &Settings::Misc_About_KST},
};

const uint64_t defaultGuiColours[kGuiColourCount] = {0x808080, 0x404040, 0x000060, 0x000000,
                                                     0x006060, 0x006000, 0xE0E0E0, 0x000000};

char PathPad[kPathPadCount][kPathSize];
char KestrelDir[kPathSize];
char cnfFileName[kPathSize] = "KESTREL.CNF";
int cnfIndex = 0;
int cnfCount = 1;
char statusMessage[kPathSize * 2];
// Copied into the record by FillDefaults: a value set after the record exists reaches it only with
// a later reset.
int defaultScreenX = 632;
int defaultScreenY = 50;

namespace {

std::unique_ptr<Settings> current;

void FillDefaults(Settings& s) {
  // Must come first: fields not named below, such as the file paths and the PSU options, keep
  // their zero or empty value from here.
  std::memset(&s, 0, sizeof s);
  BuildCommandPaths(s, BuiltinUiString);
  // Copies a path that BuildCommandPaths has just written, so that call has to come earlier.
  std::snprintf(s.LK_Path[kKeyCircle], kPathSize, "%s", s.Misc_FileBrowser);
  std::snprintf(s.LK_Path[kKeyTriangle], kPathSize, "%s", s.Misc_About_KST);
  s.LK_Set[kKeyCircle] = 1;
  s.LK_Set[kKeyTriangle] = 1;
  s.LK_auto_Timer = 10;
  s.Menu_Hide_Paths = 1;
  s.Init_CDVD_Check = 0;
  s.Init_Reset_IOP = 1;
  s.Menu_Pages = 1;
  s.GUI_Swap_Keys = 0;
  s.NET_HOSTwrite = 0;
  s.Init_Delay = 0;
  s.USBKBD_USED = 1;
  s.Menu_Show_Titles = 1;
  s.PathPad_Lock = 0;
  s.JpgView_Timer = -1;
  s.JpgView_Trans = -1;
  s.JpgView_Full = 0;
  std::memcpy(s.GUI_Col, defaultGuiColours, sizeof s.GUI_Col);
  s.SKIN_Brightness = 50;
  s.TV_mode = 0;
  s.Screen_Interlace = 1;
  s.Screen_X = defaultScreenX;
  s.Screen_Y = defaultScreenY;
  s.Popup_Opaque = 0;
  s.Menu_Frame = 1;
  s.Show_Menu = 1;
}

}  // namespace

void BuildCommandPaths(Settings& settings, const char* (*uiText)(int number)) {
  // The prefix is built first because each command path starts with it: texts "X" for 14 and "Y"
  // for 16 give "X/" and then "X/Y". Results are cut at 63 characters.
  std::snprintf(settings.Misc, kCommandPathSize, "%s/", uiText(14));
  for (const auto& command : commandFields)
    std::snprintf(settings.*command.field, kCommandPathSize, "%s%s", settings.Misc,
                  uiText(command.uiString));
}

Settings& CurrentSettings() {
  if (!current) ResetSettings();
  return *current;
}

void ResetSettings() {
  auto fresh = std::make_unique<Settings>();
  FillDefaults(*fresh);
  current = std::move(fresh);
  // The path pad lies outside the record and is cleared here as well, so even the first
  // CurrentSettings call empties it.
  std::memset(PathPad, 0, sizeof PathPad);
}

void FreeSettings() { current.reset(); }
