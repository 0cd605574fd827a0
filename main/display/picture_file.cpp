/*
 * Reads through one display file handle, which is closed on success and failure alike once it has
 * been opened.
 */
#include "main/display/picture_file.h"

#include <cstdlib>

#include "main/display/display_file.h"

uint8_t* ReadPictureFile(const char* path, char* resolved, int* size) {
  *size = 0;
  const int handle = OpenDisplayFile(path, resolved);
  if (handle < 0) return nullptr;
  const int length = DisplayFileSize(handle);
  uint8_t* data = nullptr;
  if (length > 0 && length <= kMaxPictureFileSize) {
    data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
    // A short read counts as failure, so callers must test the pointer: size still receives the
    // file's length.
    if (data != nullptr && ReadDisplayFile(handle, data, length) != length) {
      std::free(data);
      data = nullptr;
    }
  }
  CloseDisplayFile(handle);
  *size = length;
  return data;
}
