// Progress of a long copy on the terminal: one line on standard error that updates in
// place (percent and MB/s) when standard error is a terminal; otherwise one summary line
// at the end, so that logs and pipes get no carriage-return noise.
#pragma once

#include <cstdint>
#include <string>

struct TransferProgress {
  std::string what;   // "install", "extract"
  uint64_t total = 0;  // bytes
  uint64_t done = 0;
  double startSeconds = 0;
  double shownSeconds = 0;
  bool terminal = false;
};

TransferProgress StartProgress(const std::string& what, uint64_t totalBytes);
void AdvanceProgress(TransferProgress& progress, uint64_t bytes);
// Ends the updating line, or prints the summary; `ok` says whether the copy completed.
void FinishProgress(TransferProgress& progress, bool ok);
