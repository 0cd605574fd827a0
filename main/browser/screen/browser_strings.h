// Numbers of the UI strings the browser screen, its menu and its settings show (OK,
// Cancel and "This file isn't an ELF" are the launcher's, in launch_strings.h).
#pragma once

#include "main/launch/launch_strings.h"

constexpr int kUiMisc = 14;
constexpr int kUiFileBrowser = 16;
constexpr int kUiPasteRename = 61;
constexpr int kUiBack = 62;
constexpr int kUiUp = 69;
constexpr int kUiChoose = 71;
constexpr int kUiRevMark = 72;
constexpr int kUiMenu = 75;
constexpr int kUiPathPad = 76;
constexpr int kUiExit = 77;
constexpr int kUiMark = 84;
constexpr int kUiFree = 93;
constexpr int kUiPath = 171;
constexpr int kUiDebugInfo = 299;
constexpr int kUiMode = 300;
constexpr int kUiShowContent = 301;
constexpr int kUiFilename = 302;
constexpr int kUiGameTitle = 303;
constexpr int kUiDetails = 304;
constexpr int kUiSortContent = 305;
constexpr int kUiNoSort = 306;
constexpr int kUiTimestamp = 307;
constexpr int kUiBackToBrowser = 308;
constexpr int kUiMount = 322;
constexpr int kUiAboutKst = 323;
