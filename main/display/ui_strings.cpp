// Built-in English UI texts needed before the full table is installed.
#include "main/display/ui_strings.h"

namespace {

struct BuiltinText {
  int number;
  const char* text;
};

constexpr BuiltinText kTexts[] = {
    {0, "Net Config"},
    {1, "Init Delay"},
    {2, "TIMEOUT"},
    {3, "Halted"},
    {4, "LEFT"},
    {5, "RIGHT"},
    {6, "PUSH ANY BUTTON or D-PAD"},
    {7, "Loading GAME Info Module..."},
    {8, "Loading HDD Modules..."},
    {9, "Loading NetFS and FTP Server Modules..."},
    {10, "Valid"},
    {11, "Bogus"},
    {12, "CNF Path"},
    {13, "is Not Found"},
    {14, "MISC"},
    {15, "PS2Disc"},
    {16, "FileBrowser"},
    {17, "PS2Browser"},
    {18, "PS2Net"},
    {19, "PS2PowerOff"},
    {20, "HddManager"},
    {21, "TextEditor"},
    {22, "JpgViewer"},
    {23, "Configure"},
    {24, "Load CNF--"},
    {25, "Load CNF++"},
    {26, "Set CNF_Path"},
    {27, "Load CNF"},
    {28, "ShowFont"},
    {29, "Reading SYSTEM.CNF..."},
    {30, "Failed"},
    {31, "Powering Off Console..."},
    {32, "No Disc"},
    {33, "Detecting Disc"},
    {34, "Stop Disc"},
    {35, "auto"},
    {36, "Circle"},
    {37, "Cross"},
    {38, "Square"},
    {39, "Triangle"},
    {40, "Failed To Save"},
    {41, "Saved Failed"},
    {42, "Saved Config"},
    {43, "Saved"},
    {44, "Failed writing"},
    {45, "Failed To Load"},
    {46, "Loaded Config"},
    {299, "Debug Info"},
    {323, "About KST"},
};

}  // namespace

const char* BuiltinUiString(int number) {
  for (const auto& entry : kTexts)
    if (entry.number == number) return entry.text;
  return "";
}

const char* UiString(int number) { return BuiltinUiString(number); }

void ResetUiStrings() {}
