// The progress box of a paste: drawn before every chunk of a file with the bytes left,
// the current and average speed, the time left and the total written.
#pragma once

#include <cstdint>
#include <cstddef>

#include "main/browser/fileops/paste_job.h"

// Unknown speeds and times are given as -1.
struct PasteProgress {
  const char* fileName;
  uint64_t remaining;
  int64_t currentSpeed;   // bytes per second
  int64_t remainingTime;  // seconds
  int64_t bytesPasted;
  int64_t averageSpeed;   // bytes per second
};

void FormatPasteProgress(char* out, size_t size, const PasteProgress& progress);

// Starts the progress of a new file (its first box shows no current speed).
void StartFileProgress(PasteJob& job);
// Before a chunk: computes the figures for `remaining` bytes left and shows the box and
// the file name. Boxes come at most every kProgressRedrawMillis (the first of a paste
// always), so that a paste of many small files is not spent drawing.
constexpr int64_t kProgressRedrawMillis = 50;
void ShowFileProgress(PasteJob& job, const char* fileName, uint64_t remaining);
