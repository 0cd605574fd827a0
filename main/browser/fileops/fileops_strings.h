// Numbers of the UI strings the file operations show.
#pragma once

// These numbers are passed to UiString, so each has to stay in step with the string table's
// numbering.
constexpr int kUiNameConflict = 148;
constexpr int kUiWithGamesaveTitle = 149;
constexpr int kUiNotAGamesave = 150;
constexpr int kUiOverwriteIt = 151;
constexpr int kUiPastingFile = 152;
constexpr int kUiRemainSize = 153;
constexpr int kUiBytes = 154;
constexpr int kUiKbytes = 155;
constexpr int kUiCurrentSpeed = 156;
// Takes the place of a speed or time that has no figure yet.
constexpr int kUiUnknown = 157;
constexpr int kUiRemainTime = 158;
constexpr int kUiWrittenTotal = 159;
constexpr int kUiAverageSpeed = 160;
constexpr int kUiContinueTransfer = 161;
// The numbering has gaps (162, 171 and 173 have no constant here), so a value cannot be found by
// counting lines.
constexpr int kUiCopiedToClipboard = 163;
constexpr int kUiMarkFilesDelete = 164;
constexpr int kUiDeleting = 165;
constexpr int kUiDeleteFailed = 166;
constexpr int kUiRenameFailed = 167;
constexpr int kUiDirectoryExists = 168;
constexpr int kUiNewDirFailed = 169;
constexpr int kUiCreatedFolder = 170;
constexpr int kUiCheckingSize = 172;
// Replaces the whole size message when one entry cannot be measured.
constexpr int kUiSizeTestFailed = 174;
constexpr int kUiMcType = 175;
constexpr int kUiPastingWait = 176;
constexpr int kUiPasteFailed = 177;
constexpr int kUiPasting = 178;
constexpr int kUiSize = 231;
// Below the run that starts at 148.
constexpr int kUiDelete = 143;
constexpr int kUiFileAlreadyExists = 310;
constexpr int kUiIconTitle = 311;
constexpr int kUiIconText = 312;
