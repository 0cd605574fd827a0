// Numbers of the UI strings the launcher and the main menu show.
#pragma once

constexpr int kUiInitDelay = 1;
constexpr int kUiTimeout = 2;
constexpr int kUiHalted = 3;
constexpr int kUiLeft = 4;
constexpr int kUiRight = 5;
constexpr int kUiPushAnyButton = 6;
constexpr int kUiIsNotFound = 13;
constexpr int kUiPs2Disc = 15;
constexpr int kUiReadingSystemCnf = 29;
constexpr int kUiFailed = 30;
constexpr int kUiPoweringOff = 31;
constexpr int kUiNoDisc = 32;
constexpr int kUiDetectingDisc = 33;
constexpr int kUiStopDisc = 34;
constexpr int kUiOk = 55;
constexpr int kUiCancel = 57;
constexpr int kUiNotAnElf = 162;
constexpr int kUiHalt = 317;
constexpr int kUiDelay = 318;
