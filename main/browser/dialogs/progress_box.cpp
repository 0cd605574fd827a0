/*
 * Works out how fast a paste is going and turns the figures into the text of the box.
 * ShowFileProgress measures from the last box shown, keeps that reference point in the PasteJob
 * and passes the text to the job's screen callbacks. StartFileProgress is called before a file's
 * first chunk, so that file's first box has no current speed. Figures that cannot be worked out
 * stay -1 and are written as unknown.
 */
#include "main/browser/dialogs/progress_box.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "main/browser/fileops/fileops_strings.h"
#include "main/display/ui_strings.h"

namespace {

// Appends to a fixed buffer and cuts what does not fit. Add finds the end with strlen, so out must
// hold a terminated string before the first call.
struct Text {
  char* out;
  size_t size;
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    const size_t used = std::strlen(out);
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(out + used, size - used, format, args);
    va_end(args);
  }
};

// Exactly 1024 is still shown in bytes; 3000 becomes 2 Kbytes, as the division drops the rest.
void AddSpeed(Text& text, int64_t speed) {
  if (speed < 0) {
    text.Add("%s", UiString(kUiUnknown));
  } else if (speed > 1024) {
    text.Add("%d %s/sec", static_cast<int>(speed / 1024), UiString(kUiKbytes));
  } else {
    text.Add("%d %s/sec", static_cast<int>(speed), UiString(kUiBytes));
  }
}

// 3725 seconds become 1 h 2 m 5 sec.
void AddTime(Text& text, int64_t seconds) {
  const int s = static_cast<int>(seconds);
  if (seconds < 0) {
    text.Add("%s", UiString(kUiUnknown));
  } else if (s < 60) {
    text.Add("%d sec", s);
  } else if (s < 3600) {
    text.Add("%d m %d sec", s / 60, s % 60);
  } else {
    text.Add("%d h %d m %d sec", s / 3600, s / 60 % 60, s % 60);
  }
}

}  // namespace

void FormatPasteProgress(char* out, size_t size, const PasteProgress& p) {
  if (size == 0) return;
  out[0] = '\0';
  Text text{out, size};
  text.Add("%s : %s", UiString(kUiPastingFile), p.fileName);
  text.Add("\n%s : ", UiString(kUiRemainSize));
  if (p.remaining > 1024)
    text.Add("%" PRIu64 " %s", p.remaining / 1024, UiString(kUiKbytes));
  else
    text.Add("%" PRIu64 " %s", p.remaining, UiString(kUiBytes));
  text.Add("\n%s: ", UiString(kUiCurrentSpeed));
  AddSpeed(text, p.currentSpeed);
  text.Add("\n%s : ", UiString(kUiRemainTime));
  AddTime(text, p.remainingTime);
  text.Add("\n\n%s: ", UiString(kUiWrittenTotal));
  text.Add("%" PRId64 " %s", p.bytesPasted / 1024, UiString(kUiKbytes));
  text.Add("\n%s: ", UiString(kUiAverageSpeed));
  AddSpeed(text, p.averageSpeed);
}

// Only the current speed starts afresh; the time of the last box is kept, so the redraw limit runs
// on across files.
void StartFileProgress(PasteJob& job) { job.progressStarted = false; }

void ShowFileProgress(PasteJob& job, const char* fileName, uint64_t remaining) {
  const int64_t now = job.screens.now != nullptr ? job.screens.now() : 0;
  // Returning before anything is stored lets the next speed cover the whole time since the last
  // box. Without a clock now stays 0, so nothing is shown after the first box.
  if (job.boxShown && now - job.lastProgressTime < kProgressRedrawMillis) return;
  job.boxShown = true;
  PasteProgress progress{fileName, remaining, -1, -1, job.bytesPasted, -1};
  if (job.progressStarted && now > job.lastProgressTime) {
    // Times are in milliseconds: 100000 bytes in 50 ms give 2000000 bytes per second.
    progress.currentSpeed = (job.bytesPasted - job.lastProgressBytes) * 1000 / (now - job.lastProgressTime);
    // A speed of 0 leaves the time unknown and avoids dividing by zero.
    if (progress.currentSpeed > 0) progress.remainingTime = static_cast<int64_t>(remaining) / progress.currentSpeed;
  }
  // The average covers the whole paste, not just this file.
  if (now > job.pasteStart) progress.averageSpeed = job.bytesPasted * 1000 / (now - job.pasteStart);
  job.progressStarted = true;
  job.lastProgressTime = now;
  job.lastProgressBytes = job.bytesPasted;
  if (job.screens.showBox != nullptr) {
    char box[1024];
    FormatPasteProgress(box, sizeof box, progress);
    job.screens.showBox(box);
  }
  if (job.screens.showMessage != nullptr) job.screens.showMessage(fileName);
}
