// The transfer loop of a paste: a file's bytes from one open handle to another in
// chunks of a buffer sized for the device pair, with the progress box before every chunk
// and the "Continue transfer ?" question when a button was pressed.
#pragma once

#include <cstdint>

#include "main/browser/fileops/paste_job.h"

// The chunk size limit for a copy from source to destination (device paths).
int CopyBufferLimit(const char* destination, const char* source);

struct FileTransfer {
  DevHandle input;
  DevHandle output;
  uint64_t size;
  const char* name;   // shown in the box and on the message line
  int bufferLimit;
};

// 0 when every byte went across; -1 on a short read or write or when the user stopped
// the transfer (the handles stay open: the caller closes them and removes the partial
// file).
int TransferFileBytes(PasteJob& job, const FileTransfer& transfer);
