// The text editor on long texts: the first layout of a 1 MB text (after opening or an
// edit), a frame while scrolling through it (layout, drawing, presenting), typing into
// it, and reading the largest file Open takes (512 KB) from a console device.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "console/clock.h"
#include "console/console_model.h"
#include "console/iop/iop_model.h"
#include "console/ee/timer_standin.h"
#include "main/display/screen.h"
#include "main/editor/editor_draw.h"
#include "main/editor/editor_layout.h"
#include "main/editor/text_file.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"
#include "tests/support/bench_console.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::string LongText(size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line)
    text += "Line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog.\r\n";
  text.resize(bytes);
  return text;
}

}  // namespace

int main() {
  TempFolder temp;
  ConsoleSettings settings;
  StartBenchConsole(temp, settings);

  const auto session = std::make_unique<EditorSession>();
  EditorSession& e = *session;
  StartEditorSession(e);
  EditorWindow& w = e.windows[0];
  w.text = LongText(1 << 20);
  w.lineEndMode = kLineEndCrLf;
  w.inUse = true;
  ResetEditorStateFor(e);

  const int layouts = 50;
  auto start = Clock::now();
  for (int i = 0; i < layouts; ++i) {
    e.state.layoutValid = false;
    LayoutText(w, e.state);
  }
  const double firstLayout = Millis(start) / layouts;

  // Page down through the text: one pending move is served per pass, a frame each.
  const int frames = 2000;
  char help[256];
  EditorHelpLine(e, false, help, sizeof help);
  start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    if (e.state.pendingMoves == 0) PageDown(w, e.state);
    LayoutText(w, e.state);
    DrawEditorScreen(e, help);
    ConsoleAdvanceClock(16);
    PresentScreen();
  }
  const double scrollFrame = Millis(start) / frames;
  const int reached = e.state.firstVisibleLine;

  // Typing in the middle: each byte changes the text and lays it out again.
  e.state.cursor = static_cast<int>(w.text.size() / 2);
  const int typed = 200;
  start = Clock::now();
  for (int i = 0; i < typed; ++i) {
    TypeByte(w, e.state, 'x');
    LayoutText(w, e.state);
  }
  const double typing = Millis(start) / typed;


  StartBenchUsbStorage();
  temp.Write("console/mass/BIG.TXT", LongText(kMaxTextFileSize));
  const int reads = 20;
  std::string text;
  start = Clock::now();
  for (int i = 0; i < reads; ++i) ReadTextFile("mass:BIG.TXT", &text);
  const double open = Millis(start) / reads;

  std::printf("1 MB text, first layout (%d display lines): %.3f ms\n", DisplayLineCount(e.state), firstLayout);
  std::printf("1 MB text, scrolling frame (layout, draw, present; reached line %d): %.3f ms\n", reached, scrollFrame);
  std::printf("1 MB text, one typed byte with layout: %.3f ms\n", typing);
  std::printf("512 KB file read for Open from mass: %.3f ms (%zu bytes)\n", open, text.size());
  ConsolePowerOff();
  return 0;
}
