/*
 * Keeps the state of one copy in a TransferProgress that the caller owns: StartProgress fills it,
 * AdvanceProgress adds each piece, and FinishProgress writes the closing line. Everything is
 * printed to standard error, which leaves standard output free.
 */
#include "console/tools/transfer_progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr double kRedrawSeconds = 0.25;
constexpr double kMiB = 1024.0 * 1024.0;

double Now() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, so rates and redraw times stay
  // sensible.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double Rate(const TransferProgress& p, double now) {
  const double seconds = now - p.startSeconds;
  // The average since the start, not the current speed; no elapsed time gives 0 instead of a
  // division by zero.
  return seconds > 0 ? static_cast<double>(p.done) / kMiB / seconds : 0;
}

void Draw(const TransferProgress& p, double now) {
  // An empty copy counts as complete, which also avoids dividing by zero.
  const unsigned percent = p.total == 0 ? 100 : static_cast<unsigned>(p.done * 100 / p.total);
  std::fprintf(stderr, "\rkestrel hdd: %s: %3u%%  %.0f of %.0f MiB  %.1f MiB/s ", p.what.c_str(), percent,
               static_cast<double>(p.done) / kMiB, static_cast<double>(p.total) / kMiB, Rate(p, now));
  std::fflush(stderr);
}

}  // namespace

TransferProgress StartProgress(const std::string& what, uint64_t totalBytes) {
  TransferProgress p;
  p.what = what;
  p.total = totalBytes;
  // Starting both times together holds the first redraw back for a quarter of a second.
  p.startSeconds = p.shownSeconds = Now();
  p.terminal = isatty(STDERR_FILENO) == 1;
  return p;
}

void AdvanceProgress(TransferProgress& p, uint64_t bytes) {
  // Counted even without a terminal, because the summary needs the sum.
  p.done += bytes;
  if (!p.terminal) return;
  const double now = Now();
  if (now - p.shownSeconds < kRedrawSeconds || p.done >= p.total) return;  // the last line is Finish's
  p.shownSeconds = now;
  Draw(p, now);
}

void FinishProgress(TransferProgress& p, bool ok) {
  const double now = Now();
  // On a terminal the line is drawn once more even after a failure, showing how far the copy came.
  // Without one, a failed copy prints nothing here.
  if (p.terminal) {
    Draw(p, now);
    std::fputc('\n', stderr);
    return;
  }
  if (ok)
    std::fprintf(stderr, "kestrel hdd: %s: %.0f MiB in %.1f s (%.1f MiB/s)\n", p.what.c_str(),
                 static_cast<double>(p.done) / kMiB, now - p.startSeconds, Rate(p, now));
}
