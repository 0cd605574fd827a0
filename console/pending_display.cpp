// Weak stand-ins for the display and input layers' calls (see
// main/launch/pending_display.h); the layers' own definitions replace them.
#include "main/launch/pending_display.h"

#include "console/clock.h"

__attribute__((weak)) uint64_t GuiColour(int) { return 0; }
__attribute__((weak)) void ClearScreen(uint64_t) {}
__attribute__((weak)) void PresentScreen() {}
__attribute__((weak)) void ShowMessage(const char*) {}
__attribute__((weak)) void DrawScreenTemplate(const char*, const char*) {}
// Returns x unchanged, as if the text had no width, so a caller that goes on from the returned
// position stays where it was.
__attribute__((weak)) int PrintText(const char*, int x, int, uint64_t, bool, int) { return x; }
__attribute__((weak)) void SelectGuiSkin() {}
__attribute__((weak)) void SelectPlainSkin() {}
__attribute__((weak)) void ShowFontScreen() {}
__attribute__((weak)) void DebugInfoScreen() {}
__attribute__((weak)) void AboutScreen() {}
__attribute__((weak)) int LoadLanguage() { return -1; }
__attribute__((weak)) void FreeLanguage() {}
__attribute__((weak)) bool LoadFont(const char*) { return false; }
__attribute__((weak)) uint32_t newPress = 0;
// This mask and CancelButton's share no bit, so a test of one cannot match the other; while
// newPress keeps its initial 0, neither matches.
__attribute__((weak)) uint32_t OkButton() { return 0x2000; }
__attribute__((weak)) uint32_t CancelButton() { return 0x4000; }
__attribute__((weak)) void WaitAnyPad() {}
__attribute__((weak)) int ReadInput() { return 0; }
__attribute__((weak)) int SetupPads() { return 1; }
__attribute__((weak)) void ClosePads() {}
__attribute__((weak)) void TimerStart() {}
// Reads the console clock directly, so the value does not depend on TimerStart or TimerStop having
// been called.
__attribute__((weak)) int64_t TimerNow() { return static_cast<int64_t>(ConsoleMillis()); }
__attribute__((weak)) void TimerStop() {}
