/*
 * Formats a failure reason into the job, cut to fit, unless one is already there.
 */
#include "main/browser/fileops/paste_job.h"

#include <cstdarg>
#include <cstdio>

void NoteFailure(PasteJob& job, const char* format, ...) {
  if (job.failure[0] != '\0') return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(job.failure, sizeof job.failure, format, args);
  va_end(args);
}
