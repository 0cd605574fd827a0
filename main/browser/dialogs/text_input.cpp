// The on-screen keyboard: a grid of 91 characters with OK and CANCEL, driven by the
// controller, and typing from a USB keyboard when one is configured.
#include <cstdio>
#include <cstring>

#include "main/browser/dialogs/dialog_box.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/config/settings.h"
#include "main/display/screen.h"
#include "main/display/text.h"
#include "main/display/ui_strings.h"
#include "main/platform/libkbd.h"
#include "main/startup/input.h"

namespace {

constexpr char kGridCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/|\\<>(){}[].,:;\"!@#$%&=+-^*_'";
constexpr int kGridCount = sizeof kGridCharacters - 1;  // 91
constexpr int kColumns = 13;
constexpr int kLastRowStart = kGridCount - kColumns;    // 78
constexpr int kOkPosition = kGridCount;                 // 91
constexpr int kCancelPosition = kGridCount + 1;         // 92
constexpr int kUpFromCancel = 88;
constexpr int kMaxTextLength = 33;
constexpr int kBoxWidth = 278;
constexpr int kBoxHeight = 171;

constexpr unsigned char kKeyEscape = 0x1B;
constexpr unsigned char kKeyBackspace = 0x07;
constexpr unsigned char kKeyEnter = 0x0A;

enum Outcome { kEditing, kAccepted, kCancelled };

struct Keyboard {
  char* text;
  int maxLength;     // the smaller of the caller's limit and 33
  int cursor;        // insert position, 0 .. length
  int grid = 0;      // 0 .. 92
  bool escapePending = false;  // a 0x1B was read; its second byte is still to come
};

int Length(const Keyboard& k) { return static_cast<int>(std::strlen(k.text)); }

void Insert(Keyboard& k, char c) {
  const int length = Length(k);
  if (length >= k.maxLength) return;
  std::memmove(k.text + k.cursor + 1, k.text + k.cursor, static_cast<size_t>(length - k.cursor + 1));
  k.text[k.cursor++] = c;
}

// Removes the character at position at (nothing outside the text).
void Remove(Keyboard& k, int at) {
  const int length = Length(k);
  if (at < 0 || at >= length) return;
  std::memmove(k.text + at, k.text + at + 1, static_cast<size_t>(length - at));
  if (k.cursor > at) --k.cursor;
}

void MoveCursor(Keyboard& k, int to) {
  if (to >= 0 && to <= Length(k)) k.cursor = to;
}

void GridUp(Keyboard& k) {
  if (k.grid == kCancelPosition)
    k.grid = kUpFromCancel;
  else if (k.grid >= kColumns)
    k.grid -= kColumns;
}

void GridDown(Keyboard& k) {
  if (k.grid < kLastRowStart)
    k.grid += kColumns;
  else if (k.grid < kGridCount)
    k.grid = k.grid - kLastRowStart < 5 ? kOkPosition : kCancelPosition;
}

// One controller action (the first in this order that was pressed).
Outcome HandleButtons(Keyboard& k, uint32_t pressed) {
  if (pressed & kButtonUp) {
    GridUp(k);
  } else if (pressed & kButtonDown) {
    GridDown(k);
  } else if (pressed & kButtonLeft) {
    if (k.grid > 0) --k.grid;
  } else if (pressed & kButtonRight) {
    if (k.grid < kCancelPosition) ++k.grid;
  } else if (pressed & kButtonStart) {
    k.grid = kOkPosition;
  } else if (pressed & kButtonL1) {
    MoveCursor(k, k.cursor - 1);
  } else if (pressed & kButtonR1) {
    MoveCursor(k, k.cursor + 1);
  } else if (pressed & CancelButton()) {
    Remove(k, k.cursor - 1);
  } else if (pressed & kButtonSquare) {
    Insert(k, ' ');
  } else if (pressed & OkButton()) {
    if (k.grid == kOkPosition) return kAccepted;
    if (k.grid == kCancelPosition) return kCancelled;
    Insert(k, kGridCharacters[k.grid]);
  } else if (pressed & kButtonTriangle) {
    return kCancelled;
  }
  return kEditing;
}

// The second byte of an escape sequence.
Outcome HandleEscaped(Keyboard& k, unsigned char c) {
  switch (c) {
    case '$': MoveCursor(k, 0); break;
    case '&': Remove(k, k.cursor); break;
    case '\'': MoveCursor(k, Length(k)); break;
    case ')': MoveCursor(k, k.cursor + 1); break;
    case '*': MoveCursor(k, k.cursor - 1); break;
    case kKeyEscape: return kCancelled;
    default: break;
  }
  return kEditing;
}

// One byte from the keyboard driver, when one is waiting; *typed tells whether one was.
Outcome HandleKeyboard(Keyboard& k, bool* typed) {
  char byte = 0;
  *typed = PS2KbdRead(&byte) != 0;
  if (!*typed) return kEditing;
  const unsigned char c = static_cast<unsigned char>(byte);
  if (k.escapePending) {
    k.escapePending = false;
    return HandleEscaped(k, c);
  }
  if (c == kKeyEscape) {
    // The second byte usually comes with the first; otherwise it is read next frame.
    char second = 0;
    if (PS2KbdRead(&second) != 0) return HandleEscaped(k, static_cast<unsigned char>(second));
    k.escapePending = true;
  } else if (c == kKeyBackspace) {
    Remove(k, k.cursor - 1);
  } else if (c == kKeyEnter) {
    return kAccepted;
  } else if (c != 0) {  // a NUL would cut the text
    Insert(k, static_cast<char>(c));
  }
  return kEditing;
}

// OK and CANCEL sit 6 pixels below the grid's last row (which ends at top + 144), so
// that its letters do not touch them.
constexpr int kButtonRowY = 150;

int GridX(int left, int i) { return left + 15 + (i % kColumns) * 20; }
int GridY(int top, int i) { return top + 32 + (i / kColumns) * 16; }

void DrawHelpLine() {
  char help[256];
  const bool swapped = OkButton() != kButtonCircle;
  std::snprintf(help, sizeof help,
                "%s:%s %s:%s \xFF" "2:%s L1:%s R1:%s START:%s \xFF" "3:%s",
                swapped ? "\xFF" "1" : "\xFF" "0", UiString(kUiUse), swapped ? "\xFF" "0" : "\xFF" "1",
                UiString(kUiBackSpace), UiString(kUiSpace), UiString(kUiCursorLeft),
                UiString(kUiCursorRight), UiString(kUiEnter), UiString(kUiExit));
  DrawDialogHelpLine(help);
}

void Draw(const Keyboard& k, const DialogRect& box, int frame) {
  const int left = box.x1, top = box.y1;
  DrawDialogPanel(box);
  PrintText(k.text, left + 6, top + 4, GuiColour(4), true);
  if (frame & 16) {
    const int x = left + 4 + k.cursor * 8;
    FillRect(GuiColour(3), x, top + 5, x + 2, top + 18);
  }
  FillRect(GuiColour(2), left, top + 21, box.x2, top + 23);
  for (int i = 0; i < kGridCount; ++i) {
    const char glyph[2] = {kGridCharacters[i], '\0'};
    PrintText(glyph, GridX(left, i), GridY(top, i), GuiColour(4), true);
  }
  const char* cancel = UiString(kUiDialogCancel);
  const int cancelX = left + 261 - PrintText(cancel, 0, 0, 0, false);
  PrintText(UiString(kUiDialogOk), left + 15, top + kButtonRowY, GuiColour(4), true);
  PrintText(cancel, cancelX, top + kButtonRowY, GuiColour(4), true);
  int markerX = GridX(left, k.grid) - 8, markerY = GridY(top, k.grid);
  if (k.grid == kOkPosition) {
    markerX = left + 7;
    markerY = top + kButtonRowY;
  } else if (k.grid == kCancelPosition) {
    markerX = cancelX - 9;
    markerY = top + kButtonRowY;
  }
  DrawGlyph(kGlyphCursor, markerX, markerY, GuiColour(3));
  DrawHelpLine();
}

// Before the last "." of the text (typing goes in front of an extension), else the end.
int StartCursor(const char* text) {
  const char* dot = std::strrchr(text, '.');
  return dot != nullptr ? static_cast<int>(dot - text) : static_cast<int>(std::strlen(text));
}

}  // namespace

int TextInput(char* buffer, int limit) {
  Keyboard k{buffer, limit < kMaxTextLength ? limit : kMaxTextLength, StartCursor(buffer)};
  const int left = ((screenWidth - kBoxWidth) / 2) & ~1, top = ((screenHeight - kBoxHeight) / 2) & ~1;
  const DialogRect box = {left, top, left + kBoxWidth, top + kBoxHeight};
  const bool keyboard = CurrentSettings().USBKBD_USED != 0;
  Outcome outcome = kEditing;
  int redraw = 2;  // this frame and the next: both display buffers
  for (int frame = 0; outcome == kEditing; ++frame) {
    const uint32_t pressed = ReadDialogButtons(false);
    if (pressed != 0) {
      outcome = HandleButtons(k, pressed);
      redraw = 2;
    }
    if (outcome == kEditing && keyboard) {
      bool typed = false;
      outcome = HandleKeyboard(k, &typed);
      if (typed) redraw = 2;
    }
    if (outcome != kEditing) break;
    if (frame % 16 == 0) redraw = 2;  // the blinking text cursor
    if (redraw > 0) {
      Draw(k, box, frame);
      --redraw;
    }
    PresentScreen();
  }
  return outcome == kAccepted ? static_cast<int>(std::strlen(buffer)) : -1;
}
