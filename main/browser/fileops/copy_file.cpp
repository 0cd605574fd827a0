/*
 * Moves a file's bytes between two open handles through one heap buffer, whose size comes from
 * CopyBufferLimit and the file's length. TransferFileBytes neither seeks nor closes, so both
 * handles must already stand at the right byte, which lets it work inside an archive too.
 */
#include "main/browser/fileops/copy_file.h"

#include <cstring>
#include <memory>
#include <new>

#include "main/browser/fileops/fileops_strings.h"
#include "main/browser/fileops/op_paths.h"
#include "main/browser/dialogs/progress_box.h"
#include "main/display/ui_strings.h"

namespace {

constexpr int kFallbackBuffer = 32768;

}  // namespace

// The first match wins, so the order matters: card to mass gives 50000, not 200000.
int CopyBufferLimit(const char* destination, const char* source) {
  const OpDevice to = DeviceOfPath(destination);
  const OpDevice from = DeviceOfPath(source);
  if (to == OpDevice::Mass) return 50000;
  if (to == OpDevice::CardImage) return 50000;
  if (to == OpDevice::MemoryCard) return 125000;
  if (from == OpDevice::MemoryCard) return 200000;
  if (to == OpDevice::Host) return 350000;
  if (from == OpDevice::Mass) return 500000;
  if (from == OpDevice::Host) return 500000;
  return 1048576;
}

int TransferFileBytes(PasteJob& job, const FileTransfer& t) {
  const uint64_t wanted = t.size < static_cast<uint64_t>(t.bufferLimit) ? t.size : static_cast<uint64_t>(t.bufferLimit);
  // An empty file still gets a valid one-byte buffer, and the loop is skipped.
  int bufferSize = wanted == 0 ? 1 : static_cast<int>(wanted);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize]);
  // A smaller buffer only means more chunks; a second failed allocation ends the transfer.
  if (!buffer) {
    bufferSize = kFallbackBuffer;
    buffer.reset(new (std::nothrow) uint8_t[bufferSize]);
    if (!buffer) return -1;
  }
  StartFileProgress(job);
  uint64_t remaining = t.size;
  while (remaining > 0) {
    ShowFileProgress(job, t.name, remaining);
    // Only an answer of -1 stops; without a question callback a press has no effect.
    if (job.screens.buttonPressed != nullptr && job.screens.buttonPressed() &&
        job.screens.askYesNo != nullptr && job.screens.askYesNo(UiString(kUiContinueTransfer)) == -1) {
      NoteFailure(job, "%s: the transfer was stopped", t.name);
      return -1;
    }
    // With 120000 bytes and a limit of 50000 the chunks are 50000, 50000 and 20000.
    const int chunk = remaining < static_cast<uint64_t>(bufferSize) ? static_cast<int>(remaining) : bufferSize;
    if (DevRead(t.input, buffer.get(), chunk) != chunk) {
      NoteFailure(job, "%s: reading failed", t.name);
      return -1;
    }
    if (DevWrite(t.output, buffer.get(), chunk) != chunk) {
      NoteFailure(job, "%s: writing failed (is the destination full?)", t.name);
      return -1;
    }
    job.bytesPasted += chunk;
    remaining -= static_cast<uint64_t>(chunk);
  }
  return 0;
}
