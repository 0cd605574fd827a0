/*
 * Carries card records through a file kept beside the copied ones, with its open handle and state
 * in job.levels. Copying off a card runs StartAttributeFile, then AppendAttributeRecord for the
 * files; copying back runs OpenAttributeFile, then ApplyAttributeFile once the files are there to
 * receive their records. CloseLevel ends either use.
 */
#include "main/browser/saves/mc_paste.h"

#include <cstdio>

#include "main/browser/fileops/copy_status.h"
#include "main/browser/saves/psu_format.h"
#include "main/config/settings.h"

void CloseLevel(PasteJob& job, int depth) {
  CopyLevel& level = job.levels[depth];
  if (level.handle >= 0) DevClose(level.handle);
  level = CopyLevel{};
}

void StartAttributeFile(PasteJob& job, int depth, const char* destinationFolder, const EntryStat& folder) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s/%s", destinationFolder, kAttributeFileName);
  DevRemove(path);
  const DevHandle handle = DevOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
  if (handle < 0) return;
  uint8_t record[kEntryRecordSize];
  EncodeEntryRecord(folder, record);
  if (DevWrite(handle, record, kEntryRecordSize) != kEntryRecordSize) {
    DevClose(handle);
    return;
  }
  // Set only after the folder's record went out in full, so a failure above leaves the level as it
  // was.
  job.levels[depth] = {handle, kLevelAttrWriting};
}

int AppendAttributeRecord(PasteJob& job, int parentDepth, const EntryStat& file) {
  uint8_t record[kEntryRecordSize];
  EncodeEntryRecord(file, record);
  // The level must already hold the handle from StartAttributeFile; records land in the order of
  // the calls.
  if (DevWrite(job.levels[parentDepth].handle, record, kEntryRecordSize) == kEntryRecordSize) return 0;
  NoteFailure(job, "writing the attribute file failed");
  return -1;
}

void OpenAttributeFile(PasteJob& job, int depth, const char* sourceFolder, EntryStat* folder) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s/%s", sourceFolder, kAttributeFileName);
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return;
  uint8_t record[kEntryRecordSize];
  if (DevRead(handle, record, kEntryRecordSize) != kEntryRecordSize) {
    DevClose(handle);
    return;
  }
  // The handle now stands just past the folder's record, where ApplyAttributeFile takes up
  // reading.
  DecodeEntryRecord(record, folder);
  job.levels[depth] = {handle, kLevelAttrReading};
}

void ApplyAttributeFile(PasteJob& job, int depth, const char* destinationFolder) {
  uint8_t bytes[kEntryRecordSize];
  // A short read ends the loop: with 100 bytes left, one 64-byte record is used and the other 36
  // are dropped.
  while (DevRead(job.levels[depth].handle, bytes, kEntryRecordSize) == kEntryRecordSize) {
    EntryStat record;
    DecodeEntryRecord(bytes, &record);
    char name[kPsuNameSize + 1];
    EntryRecordName(record, name);
    // The name becomes part of a path, and one with separators could lead out of
    // destinationFolder.
    if (!IsPlainEntryName(name)) continue;
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s/%s", destinationFolder, name);
    RestoreCardRecord(path, record);  // names missing from the copy fail silently
  }
  CloseLevel(job, depth);
}
