/*
 * Judges a save archive by walking its headers, without touching member contents. CheckPsuArchive
 * reads only through the source's callback, so it works on a device handle or on memory alike;
 * CheckOpenedPsuArchive supplies the handle version and OpenPsuArchive adds the opening. After
 * success the caller owns the handle and goes through the members with ReadPsuMember and
 * SkipPsuFill.
 */
#include "main/browser/saves/psu_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "main/browser/fileops/paste_job.h"
#include "main/browser/listing/shown_name.h"

namespace {

// The reason, with the name from the archive escaped (it is outside input).
int Refuse(char* why, size_t whySize, const char* text, const char* name = "") {
  // A text without "%s" ignores the extra argument, so both kinds of reason share this call.
  std::snprintf(why, whySize, text, ShownName(name).c_str());
  return -1;
}

}  // namespace

int ReadPsuMember(DevHandle handle, PsuHeader* header) {
  uint8_t bytes[kPsuHeaderSize];
  if (DevRead(handle, bytes, kPsuHeaderSize) != kPsuHeaderSize) return -1;
  DecodePsuHeader(bytes, header);
  return 0;
}

// Call it with the handle at the end of the member's data, as the seek is relative. A 10-byte
// member has 1014 fill bytes to pass.
void SkipPsuFill(DevHandle handle, uint32_t size) {
  const uint32_t fill = PsuFillBytes(size);
  if (fill != 0) DevSeek(handle, static_cast<int>(fill), FIO_SEEK_CUR);
}

int CheckPsuArchive(const PsuSource& source, PsuArchive* archive, char* why, size_t whySize) {
  archive->files = 0;
  archive->cardBytes = 0;
  auto readHeader = [&](long long offset, PsuHeader* header) {
    uint8_t bytes[kPsuHeaderSize];
    // The size is tested before the read, so a header must lie within source.size even if the
    // reader could give more.
    if (offset + kPsuHeaderSize > source.size ||
        source.readAt(source.context, offset, bytes, kPsuHeaderSize) != kPsuHeaderSize)
      return false;
    DecodePsuHeader(bytes, header);
    return true;
  };
  if (!readHeader(0, &archive->folder)) return Refuse(why, whySize, "not a save archive: shorter than one header");
  const PsuHeader& folder = archive->folder;
  if (!PsuIsFolderMember(folder))
    return Refuse(why, whySize, "not a save archive: its first header is not a folder");
  if (!IsPlainEntryName(folder.name))
    return Refuse(why, whySize, "refused: the save's name \"%s\" is not a plain folder name", folder.name);
  // Counts the whole headers that fit after the first: a 2560-byte file has room for (2560 - 512)
  // / 512 = 4, so a folder naming 5 is refused before the walk starts.
  const long long room = (source.size - kPsuHeaderSize) / kPsuHeaderSize;
  if (static_cast<long long>(folder.size) > room)
    return Refuse(why, whySize, "refused: the archive names more members than it can hold");

  long long offset = kPsuHeaderSize;
  long long entries = 0;
  // A second member of one name would overwrite the first on the card.
  std::vector<std::string> names;
  for (uint32_t i = 0; i < folder.size; ++i) {
    PsuHeader member;
    if (!readHeader(offset, &member)) return Refuse(why, whySize, "refused: the archive ends inside a member header");
    offset += kPsuHeaderSize;
    ++entries;
    // Dot members count as folder entries but carry no data, so only their header is stepped over.
    if (PsuIsDotMember(member)) continue;
    if (PsuIsFolderMember(member))
      return Refuse(why, whySize, "refused: member \"%s\" is a folder (saves hold files only)", member.name);
    if (!IsPlainEntryName(member.name) || std::strcmp(member.name, kAttributeFileName) == 0)
      return Refuse(why, whySize, "refused: member name \"%s\" is not a plain file name", member.name);
    if (std::find(names.begin(), names.end(), member.name) != names.end())
      return Refuse(why, whySize, "refused: member \"%s\" appears twice", member.name);
    names.emplace_back(member.name);
    // The fill is left out of this test, so a last member may lack it. The offset may then pass
    // the end, which matters only if another header is due.
    if (offset + member.size > source.size)
      return Refuse(why, whySize, "refused: member \"%s\" runs past the end of the archive", member.name);
    offset += static_cast<long long>(member.size) + PsuFillBytes(member.size);
    ++archive->files;
    // Rounds up to whole clusters: 1025 bytes count as 2048. The sum is 64-bit because a size near
    // 4 GiB would wrap in 32 bits.
    archive->cardBytes += (static_cast<long long>(member.size) + kPsuBlockSize - 1) / kPsuBlockSize * kPsuBlockSize;
  }
  // The folder's own entries, two to a cluster ("." and ".." included).
  const long long folderEntries = entries < 2 ? 2 : entries;
  // Five entries take (5 + 1) / 2 = 3 clusters; the minimum of two gives even a memberless folder
  // one.
  archive->cardBytes += (folderEntries + 1) / 2 * kPsuBlockSize;
  return 0;
}

namespace {

int ReadHandleAt(void* context, long long offset, void* buffer, int length) {
  const DevHandle handle = *static_cast<DevHandle*>(context);
  // DevSeek takes an int, so larger offsets are turned away before the cast could change them.
  if (offset > 0x7FFFFFFF || DevSeek(handle, static_cast<int>(offset), FIO_SEEK_SET) != offset) return -1;
  return DevRead(handle, buffer, length);
}

}  // namespace

int OpenPsuArchive(const char* path, PsuArchive* archive, char* why, size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return Refuse(why, whySize, "%s: cannot open the archive", path);
  return CheckOpenedPsuArchive(handle, archive, why, whySize);
}

int CheckOpenedPsuArchive(DevHandle handle, PsuArchive* archive, char* why, size_t whySize) {
  if (whySize > 0) why[0] = '\0';
  DevHandle context = handle;
  // A failed seek gives a negative size, which the check refuses as shorter than one header. The
  // check moves the handle about, hence the seek back to the first member below.
  const PsuSource source{&context, ReadHandleAt, DevSeek(handle, 0, FIO_SEEK_END)};
  archive->handle = handle;
  if (CheckPsuArchive(source, archive, why, whySize) < 0 ||
      DevSeek(handle, kPsuHeaderSize, FIO_SEEK_SET) != kPsuHeaderSize) {
    // Refusals have filled why already; it is still empty when the check passed but the seek back
    // failed.
    if (why[0] == '\0') std::snprintf(why, whySize, "the archive cannot be read");
    DevClose(handle);
    archive->handle = -1;
    return -1;
  }
  return 0;
}
