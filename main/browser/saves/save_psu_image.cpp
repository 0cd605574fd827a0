// A save as a ".psu" in memory, both ways. Reading goes through the same structure check
// as an archive opened on a device, so every format meets the same rules.
#include <cstring>

#include "main/browser/saves/psu_archive.h"
#include "main/browser/saves/psu_format.h"
#include "main/browser/saves/save_bytes.h"
#include "main/browser/saves/save_decoders.h"

namespace {

// Borrows the caller's buffer, so both this struct and the bytes must outlive the PsuSource that
// points at it.
struct MemoryArchive {
  const uint8_t* bytes;
  size_t size;
};

// Reads all of the requested length or nothing: a range outside the buffer gives -1, never a short
// count. The signs are tested first because a negative value cast to size_t would turn into a huge
// one.
int ReadMemoryAt(void* context, long long offset, void* buffer, int length) {
  const auto* archive = static_cast<const MemoryArchive*>(context);
  if (offset < 0 || length < 0 || !SaveFits(archive->size, static_cast<size_t>(offset), static_cast<size_t>(length)))
    return -1;
  std::memcpy(buffer, archive->bytes + offset, static_cast<size_t>(length));
  return length;
}

void AppendHeader(std::vector<uint8_t>* out, const PsuHeader& header) {
  uint8_t bytes[kPsuHeaderSize];
  EncodePsuHeader(header, bytes);
  out->insert(out->end(), bytes, bytes + kPsuHeaderSize);
}

// The name is cut at kPsuNameSize bytes; strncpy fills the rest of those with zeros when it is
// shorter.
PsuHeader HeaderOf(uint16_t mode, uint32_t size, const DateTime8& created, const DateTime8& modified,
                   const std::string& name) {
  PsuHeader header;
  header.mode = mode;
  header.size = size;
  header.created = created;
  header.modified = modified;
  std::strncpy(header.name, name.c_str(), kPsuNameSize);
  return header;
}

}  // namespace

std::vector<uint8_t> EncodePsuSave(const SaveImage& image) {
  std::vector<uint8_t> out;
  // Three headers for the folder, "." and "..", then per file a header, its bytes and one block's
  // allowance for fill. The sum only sets the capacity; the appends below decide the real size.
  size_t total = 3 * kPsuHeaderSize;
  for (const SaveMember& file : image.files) total += kPsuHeaderSize + file.bytes.size() + kPsuBlockSize;
  out.reserve(total);
  const auto files = static_cast<uint32_t>(image.files.size());
  // The folder's size counts "." and ".." too: two files give 4, and DecodePsuSave loops that many
  // times.
  PsuHeader folder = HeaderOf(image.folderMode, files + 2, image.created, image.modified, image.folderName);
  folder.reserved1 = image.folderReserved1;
  folder.reserved2 = image.folderReserved2;
  folder.reserved3 = image.folderReserved3;
  AppendHeader(&out, folder);
  AppendHeader(&out, HeaderOf(kSynthFolderAttr, 0, image.created, image.modified, "."));
  AppendHeader(&out, HeaderOf(kSynthFolderAttr, 0, image.created, image.modified, ".."));
  for (const SaveMember& file : image.files) {
    AppendHeader(&out, HeaderOf(file.mode, static_cast<uint32_t>(file.bytes.size()), file.created, file.modified,
                                file.name));
    out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    // The last file is filled out too, and the reader steps over the fill by the same
    // PsuFillBytes.
    out.insert(out.end(), PsuFillBytes(static_cast<uint32_t>(file.bytes.size())), kPsuFillByte);
  }
  return out;
}

bool DecodePsuSave(const uint8_t* bytes, size_t size, size_t limit, SaveImage* image, std::string* why) {
  MemoryArchive memory{bytes, size};
  const PsuSource source{&memory, ReadMemoryAt, static_cast<long long>(size)};
  PsuArchive archive;
  char reason[160];
  // Must come before the loop below, which follows the headers' sizes without testing bounds
  // itself.
  if (CheckPsuArchive(source, &archive, reason, sizeof reason) < 0) {
    *why = reason;
    return false;
  }
  image->folderName = archive.folder.name;
  SetFolderRecord(image, StatOfPsuHeader(archive.folder));
  size_t offset = kPsuHeaderSize;
  for (uint32_t i = 0; i < archive.folder.size; ++i) {
    PsuHeader member;
    DecodePsuHeader(bytes + offset, &member);  // the check has seen every header inside the file
    offset += kPsuHeaderSize;
    // Moves on by the header alone, as EncodePsuSave writes no bytes after a dot member.
    if (PsuIsDotMember(member)) continue;
    SaveMember file;
    file.name = member.name;
    file.mode = member.mode;
    file.created = member.created;
    file.modified = member.modified;
    file.bytes.assign(bytes + offset, bytes + offset + member.size);
    // A refusal here leaves the folder's name and record already set in image.
    if (!AddSaveMember(image, std::move(file), limit, why)) return false;
    offset += member.size + PsuFillBytes(member.size);
  }
  return true;
}
