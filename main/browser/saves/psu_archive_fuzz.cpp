// The save-archive check on arbitrary bytes: it never reads outside the file, and what it
// accepts holds only plain file members that lie inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "main/browser/saves/psu_archive.h"

namespace {

struct Bytes {
  const std::vector<uint8_t>* file;
};

int ReadAt(void* context, long long offset, void* buffer, int length) {
  const std::vector<uint8_t>& file = *static_cast<Bytes*>(context)->file;
  if (offset < 0 || offset > static_cast<long long>(file.size())) return -1;
  const long long left = static_cast<long long>(file.size()) - offset;
  const int count = left < length ? static_cast<int>(left) : length;
  std::memcpy(buffer, file.data() + offset, static_cast<size_t>(count));
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  Bytes bytes{&file};
  PsuArchive archive;
  char why[160] = "";
  const PsuSource source{&bytes, ReadAt, static_cast<long long>(size)};
  if (CheckPsuArchive(source, &archive, why, sizeof why) == 0) {
    if (why[0] != '\0') __builtin_trap();
    if (!IsPlainEntryName(archive.folder.name)) __builtin_trap();
    // Every accepted member lies inside the file.
    long long offset = kPsuHeaderSize;
    for (uint32_t i = 0; i < archive.folder.size; ++i) {
      PsuHeader member;
      DecodePsuHeader(file.data() + offset, &member);
      offset += kPsuHeaderSize;
      if (PsuIsDotMember(member)) continue;
      if (offset + member.size > static_cast<long long>(size) || !IsPlainEntryName(member.name)) __builtin_trap();
      offset += member.size + PsuFillBytes(member.size);
    }
  } else if (why[0] == '\0') {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
