// Copies a byte range from one host file into another inside the kernel (copy_file_range,
// with plain reads and writes where that is not offered), leaving the source's holes as
// holes in the target. Extracting a game copies the disk image's runs this way, as fast
// as cp copies a file.
#pragma once

#include <cstdint>
#include <functional>

// 0, or -1 with errno set. `copied` is told the bytes of every piece done (holes too).
int CopyFileRange(int from, uint64_t fromOffset, int to, uint64_t toOffset, uint64_t length,
                  const std::function<void(uint64_t)>& copied);
