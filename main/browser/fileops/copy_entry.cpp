/*
 * Copies one entry by recursion: CopyEntry builds both paths and hands a file to CopyFile, a
 * folder to CopyFolder and a save archive to ImportArchive, while a folder's children come back
 * through CopyEntry one depth further down. The shared state is job.levels: the slot at a folder's
 * depth says whether its children go through an archive or an attribute file, and CopyFile reads
 * the slot of its parent, depth - 1. That slot must therefore be filled before the first child is
 * copied and stay open until the last one is done. The first failure is passed up as -1 and ends
 * the whole copy.
 */
#include "main/browser/fileops/copy_entry.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "main/browser/saves/archive_place.h"
#include "main/browser/fileops/copy_file.h"
#include "main/browser/fileops/copy_status.h"
#include "main/browser/fileops/delete_entry.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/fileops/fileops_strings.h"
#include "main/browser/fileops/make_folder.h"
#include "main/browser/saves/mc_paste.h"
#include "main/browser/fileops/op_paths.h"
#include "main/browser/saves/psu_archive.h"
#include "main/browser/saves/psu_export.h"
#include "main/browser/saves/save_archive_open.h"
#include "main/browser/saves/save_times.h"
#include "main/browser/listing/game_title.h"
#include "main/config/settings.h"
#include "main/display/title_text.h"
#include "main/display/ui_strings.h"
#include "main/platform/filexio.h"

namespace {

// MakeFolder's result for a folder that is already there; CopyFolder answers it with a question,
// and other negative results with a failure.
constexpr int kExists = -17;
constexpr int kNameLimit = 36;

// Tests by opening for reading, so a file that exists but cannot be opened counts as absent.
bool FileExists(const char* path) {
  const DevHandle handle = DevOpen(path, FIO_O_RDONLY);
  if (handle < 0) return false;
  DevClose(handle);
  return true;
}

void Message(PasteJob& job, const char* text) {
  if (job.screens.showMessage != nullptr) job.screens.showMessage(text);
}

// The name-conflict question for a folder that exists at the destination: 1 when the
// user allows the paste into it.
int AskFolderConflict(PasteJob& job, const char* destination, const char* sourceName, const char* destinationName) {
  // With nobody to ask, an existing folder is left alone and the paste fails.
  if (job.screens.askYesNo == nullptr) {
    NoteFailure(job, "%s%s: a folder of that name exists", destination, destinationName);
    return -1;
  }
  // ReadGameTitle takes a listing entry, so one is made up with just the name and a folder
  // attribute.
  FileEntry existing{};
  std::snprintf(existing.name, sizeof existing.name, "%s", destinationName);
  existing.stats.AttrFile = kSynthFolderAttr;
  char title[sizeof existing.title];
  char converted[sizeof existing.title];
  const bool titled = ReadGameTitle(destination, existing, title) == 0 && title[0] != '\0';
  if (titled) TitleToAscii(converted, title);
  char question[kPathSize * 2];
  std::snprintf(question, sizeof question, "%s:\n%s%s/\n\n%s:\n%s\n\n%s ?", UiString(kUiNameConflict), destination,
                sourceName, UiString(kUiWithGamesaveTitle), titled ? converted : UiString(kUiNotAGamesave),
                UiString(kUiOverwriteIt));
  // Only an answer of 1 is consent; any other value refuses the paste.
  return job.screens.askYesNo(question) == 1 ? 1 : -1;
}

// Handles three cases by the parent's level: a member read from an open archive, a file appended
// to an archive being written, and an ordinary copy with two handles of its own.
int CopyFile(PasteJob& job, const char* destinationPath, const char* sourcePath, const FileEntry& entry, int depth) {
  // The pasted entry itself has no parent, so depth 0 gets an empty level and is copied plainly; a
  // file at depth 1 looks at levels[0].
  const CopyLevel parent = depth > 0 ? job.levels[depth - 1] : CopyLevel{};
  // CopyFolder applies this file's contents through ApplyAttributeFile, so it is passed over here
  // and counts as copied.
  if (parent.kind == kLevelAttrReading && std::strcmp(entry.name, kAttributeFileName) == 0) return 0;

  DevHandle input = parent.handle;
  // For an archive member this listed size is the one used: the handle is the whole archive's,
  // standing at the member's first byte, and seeking to its end would measure the archive and lose
  // the place.
  uint64_t size = entry.stats.FileSizeByte;
  if (parent.kind != kLevelArchiveReading) {
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s", sourcePath);
    HostSeparators(path);
    input = DevOpen(path, FIO_O_RDONLY);
    if (input < 0) {
      NoteFailure(job, "%s: cannot open the file", sourcePath);
      return -1;
    }
    // The size found here replaces the listed one. The second seek is needed because the transfer
    // starts wherever the handle stands.
    const int end = DevSeek(input, 0, FIO_SEEK_END);
    if (end < 0 || DevSeek(input, 0, FIO_SEEK_SET) != 0) {
      DevClose(input);
      NoteFailure(job, "%s: cannot read the file", sourcePath);
      return -1;
    }
    size = static_cast<uint64_t>(end);
  }
  // An archive handle is shared by all members and belongs to the level, so only an input opened
  // here is closed.
  auto closeInput = [&] {
    if (parent.kind != kLevelArchiveReading) DevClose(input);
  };

  char outputPath[kPathSize];
  std::snprintf(outputPath, sizeof outputPath, "%s", destinationPath);
  FitNameToDevice(outputPath, 0);
  HostSeparators(outputPath);
  const bool intoArchive = parent.kind == kLevelArchiveWriting;
  DevHandle output = parent.handle;
  if (intoArchive) {
    if (WritePsuFileHeader(job, output, entry.stats, static_cast<uint32_t>(size)) < 0) {
      NoteFailure(job, "%s: writing the archive failed", entry.name);
      closeInput();
      return -1;
    }
  } else {
    // The result is ignored: usually there is nothing to remove, and a file that stays is
    // truncated by the open below.
    DevRemove(outputPath);
    output = DevOpen(outputPath, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    if (output < 0) {
      NoteFailure(job, "%s: cannot create the file", destinationPath);
      closeInput();
      return -1;
    }
  }

  const FileTransfer transfer{input, output, size, entry.name, CopyBufferLimit(destinationPath, sourcePath)};
  int result = TransferFileBytes(job, transfer);
  if (intoArchive) {
    // The fill must follow the bytes directly, since the next member's header comes after it. A
    // file of 3000 bytes gets 72 bytes of fill and takes 3072.
    if (result == 0 && WritePsuFill(output, static_cast<uint32_t>(size)) < 0) {
      NoteFailure(job, "%s: writing the archive failed", entry.name);
      result = -1;
    }
  } else {
    // The close is part of the write: if it fails, the copy counts as failed even though every
    // chunk was accepted.
    const bool closed = DevClose(output) >= 0;
    if (result == 0 && !closed) {
      NoteFailure(job, "%s: writing failed", destinationPath);
      result = -1;
    }
    if (result < 0) {
      DevRemove(outputPath);  // no partial file stays under the final name
    } else {
      ApplyCopyStatus(outputPath, sourcePath, entry.stats, false);
      // The record belongs to the attribute file of the parent folder, hence depth - 1, and is
      // added only for a file that was copied whole.
      if (parent.kind == kLevelAttrWriting) result = AppendAttributeRecord(job, depth - 1, entry.stats);
    }
  }
  closeInput();
  return result;
}

// Copies the listing of sourcePath into destinationPath (folder paths without "/").
int CopyFolderContents(PasteJob& job, const char* destinationPath, const char* sourcePath, int depth) {
  // The listing is read completely before the first child is copied. A failing child stops the
  // loop, and the children copied before it stay unless the caller removes them.
  char inside[kPathSize];
  std::snprintf(inside, sizeof inside, "%s/", sourcePath);
  std::vector<FileEntry> entries;
  if (ListEntriesOf(inside, &entries) < 0) {
    NoteFailure(job, "%s: cannot read the folder", inside);
    return -1;
  }
  char target[kPathSize];
  std::snprintf(target, sizeof target, "%s/", destinationPath);
  FitNameToDevice(target, 0);
  for (const FileEntry& child : entries)
    if (CopyEntry(job, target, inside, child, depth + 1) < 0) return -1;
  return 0;
}

// The members of the archive open at depth, each written into destinationPath and given
// its record from the archive.
int ImportMembers(PasteJob& job, const char* destinationPath, const char* sourceFolder, int depth) {
  // The archive is read strictly forwards: header, the member's bytes (taken by CopyFile), fill,
  // next header. A step left out or swapped would make the following read take data for a header.
  const DevHandle archive = job.levels[depth].handle;
  char target[kPathSize];
  std::snprintf(target, sizeof target, "%s/", destinationPath);
  for (uint32_t i = 0; i < job.memberCount; ++i) {
    PsuHeader member;
    if (ReadPsuMember(archive, &member) < 0) {
      NoteFailure(job, "the archive ends early");
      return -1;
    }
    // These members count towards memberCount but create nothing.
    if (PsuIsDotMember(member)) continue;
    // The name becomes part of a path below target, so it has to be a plain entry name. One
    // refused member fails the import, and CopyFolder then deletes what was written.
    if (PsuIsFolderMember(member) || !IsPlainEntryName(member.name) ||
        std::strcmp(member.name, kAttributeFileName) == 0) {
      NoteFailure(job, "refused: member \"%s\" is not a plain file", member.name);
      return -1;
    }
    FileEntry file{};
    std::snprintf(file.name, sizeof file.name, "%s", member.name);
    file.stats = StatOfPsuHeader(member);
    KeepCardStampsWhereUnknown(destinationPath, &file.stats);  // the new folder's, which the card just gave
    // At depth + 1 CopyFile finds the archive level as its parent and reads from its handle; the
    // source path only serves names and messages.
    if (CopyEntry(job, target, sourceFolder, file, depth + 1) < 0) return -1;
    SkipPsuFill(archive, member.size);
    char path[kPathSize];
    JoinOpPath(path, target, file.name);
    // Done after the copy because ApplyCopyStatus has just given the file a general attribute, the
    // source not being a card folder; this puts the archive's own record in place.
    RestoreCardRecord(path, file.stats);
  }
  return 0;
}

// Free space that cannot be told (negative) does not stop the import, and an exact fit is
// accepted.
bool RoomForImport(PasteJob& job, const char* destinationPath) {
  const long long free = CardFreeBytes(destinationPath);
  if (free < 0 || job.importBytes <= free) return true;
  NoteFailure(job, "not enough free space: the save takes %lld bytes, the card has %lld free", job.importBytes, free);
  return false;
}

int ExportFolder(PasteJob& job, const char* destination, const char* source, const FileEntry& folder) {
  char archivePath[kPathSize];
  PsuArchivePath(job, destination, source, folder, archivePath);
  const Settings& settings = CurrentSettings();
  // With both settings on, an archive already there counts as success and is not rebuilt.
  if (settings.PSU_DateNames && settings.PSU_NoOverwrite && FileExists(archivePath)) return 0;
  return ExportSaveArchive(job, archivePath, source, folder);
}

int CopyFolder(PasteJob& job, const char* destination, const char* source, const FileEntry& folder,
               const char* destinationName, int depth, const char* destinationPath, const char* sourcePath) {
  // A folder needs a slot for its children as well, so the last slot is left to files: with 4
  // slots, a folder at depth 3 would put its children at depth 4, outside the array.
  if (depth >= kCopyDepthSlots - 1) {
    NoteFailure(job, "%s: folders nest too deep", sourcePath);
    CloseLevel(job, depth);
    return -1;
  }
  if (job.mode == kPasteExport) {
    if (depth > 0) {
      NoteFailure(job, "%s: a save holds no folders", sourcePath);
      return -1;
    }
    return ExportFolder(job, destination, source, folder);
  }
  const bool importing = job.levels[depth].kind == kLevelArchiveReading;
  // made tells whether this paste created the folder. It is false until then, so a refused
  // question never deletes the user's existing folder. The level is closed first, before anything
  // is deleted.
  auto fail = [&](bool made) {
    CloseLevel(job, depth);
    if (importing && made) {
      FileEntry written{};
      std::snprintf(written.name, sizeof written.name, "%s", destinationName);
      written.stats.AttrFile = kSynthFolderAttr;
      DeleteEntry(destination, written);  // nothing of a failed import stays
    }
    return -1;
  };
  // Checked before anything changes, so a save that does not fit leaves an existing folder of that
  // name untouched.
  if (importing && !RoomForImport(job, destinationPath)) return fail(false);
  int made = MakeFolder(destination, destinationName);
  if (made == kExists) {
    if (AskFolderConflict(job, destination, folder.name, destinationName) != 1) return fail(false);
    // In the card modes the old folder is deleted and made anew, so none of its files mix with the
    // pasted save. The other modes copy into the existing folder and replace only files of the
    // same name.
    if (job.mode == kPasteFromCard || job.mode == kPasteIntoCard || job.mode == kPasteImport) {
      FileEntry existing{};
      std::snprintf(existing.name, sizeof existing.name, "%s", destinationName);
      existing.stats.AttrFile = kSynthFolderAttr;
      if (DeleteEntry(destination, existing) < 0) {
        NoteFailure(job, "%s%s: the existing folder cannot be deleted", destination, destinationName);
        return fail(false);
      }
      // Free space is read again after the question and the deletion; failing here, the old folder
      // is already gone.
      if (importing && !RoomForImport(job, destinationPath)) return fail(false);
      if (MakeFolder(destination, destinationName) < 0) {
        NoteFailure(job, "%s%s: cannot make the folder", destination, destinationName);
        return fail(false);
      }
    }
    Message(job, UiString(kUiPastingWait));
  } else if (made < 0) {
    NoteFailure(job, "%s%s: cannot make the folder", destination, destinationName);
    return fail(false);
  }

  // Starts as the source folder's own record; OpenAttributeFile gets a pointer to it, so the
  // record restored at the end can come from the attribute file instead.
  EntryStat record = folder.stats;
  if (job.mode == kPasteFromCard) StartAttributeFile(job, depth, destinationPath, folder.stats);
  if (job.mode == kPasteIntoCard) OpenAttributeFile(job, depth, sourcePath, &record);
  const int result = importing ? ImportMembers(job, destinationPath, source, depth)
                               : CopyFolderContents(job, destinationPath, sourcePath, depth);
  if (result < 0) return fail(true);
  // Kept in a local because it is still needed after CloseLevel.
  const int kind = job.levels[depth].kind;
  // Needs all children in place and the level still open. A level that writes an attribute file
  // takes neither branch and is just closed.
  if (kind == kLevelAttrReading) {
    ApplyAttributeFile(job, depth, destinationPath);
  } else if (kind == kLevelNone) {
    ApplyCopyStatus(destinationPath, sourcePath, folder.stats, true);
  }
  CloseLevel(job, depth);
  if (kind == kLevelArchiveReading) KeepCardStampsWhereUnknown(destinationPath, &record);
  // The folder's record is set last, since adding files to a folder can change its times.
  if (kind == kLevelAttrReading || kind == kLevelArchiveReading) RestoreCardRecord(destinationPath, record);
  return 0;
}

int ImportArchive(PasteJob& job, const char* destination, const char* source, const char* archivePath) {
  PsuArchive archive;
  char why[160];
  // Must live until CopyFolder returns, because members are read during that call.
  std::vector<uint8_t> converted;  // what an archive of another format is read from
  if (OpenSaveArchive(archivePath, &archive, &converted, why, sizeof why) < 0) {
    NoteFailure(job, "%s", why);
    return -1;
  }
  FileEntry folder{};
  // A name set in the job wins over the one stored in the archive; an empty one counts as not set.
  const char* name = job.importName != nullptr && job.importName[0] != '\0' ? job.importName : archive.folder.name;
  std::snprintf(folder.name, sizeof folder.name, "%s", name);
  folder.stats = StatOfPsuHeader(archive.folder);
  // In an archive's folder header the size is the number of members, used as memberCount below,
  // and not a byte count.
  folder.stats.FileSizeByte = 0;
  // CopyFolder recognises an import by this slot, so it is filled before the call. CopyFolder also
  // closes the level on success and failure, so the handle is not closed here.
  job.levels[0] = {archive.handle, kLevelArchiveReading};
  job.memberCount = archive.folder.size;
  job.importBytes = archive.cardBytes;
  char destinationPath[kPathSize];
  JoinOpPath(destinationPath, destination, folder.name);
  return CopyFolder(job, destination, source, folder, folder.name, 0, destinationPath, archivePath);
}

}  // namespace

int ExportSaveArchive(PasteJob& job, const char* archivePath, const char* sourceFolder, const FileEntry& folder) {
  char sourcePath[kPathSize];
  JoinOpPath(sourcePath, sourceFolder, folder.name);
  // Written beside under a name of its own: an archive of that name stays until the
  // new one is complete.
  char built[kPathSize];
  ArchiveBuildPath(archivePath, built);
  const DevHandle archive = CreatePsuArchive(job, built, folder.stats);
  if (archive < 0) {
    // A failed creation can leave a started file behind.
    DevRemove(built);
    return -1;
  }
  // CopyFolderContents is called directly below because CopyEntry at depth 0 would reset this
  // slot, and the members at depth 1 would then be written as separate files.
  job.levels[0] = {archive, kLevelArchiveWriting};
  // Members go into the archive; their paths under the archive's name only tell them apart.
  int result = CopyFolderContents(job, archivePath, sourcePath, 0);
  job.levels[0] = CopyLevel{};
  if (result == 0) {
    result = FinishPsuArchive(job, archive, folder.stats);
    if (result < 0) NoteFailure(job, "%s: writing the archive failed", archivePath);
  } else {
    DevClose(archive);
  }
  if (result < 0) {
    DevRemove(built);  // an unfinished archive does not stay
    return result;
  }
  // Its bytes reach the device's disk before it takes the name (where the device syncs).
  fileXioSync(built, 0);
  // Nothing to move when the build path is already the final one. If the move fails, the complete
  // archive is kept under its build name, which the message gives.
  if (std::strcmp(built, archivePath) != 0 && PlaceBuiltArchive(built, archivePath) < 0) {
    NoteFailure(job, "%s: the archive cannot take its name (it is complete as %s)", archivePath, built);
    return -1;
  }
  return 0;
}

int ImportSaveArchive(PasteJob& job, const char* archivePath, const char* destination) {
  char folder[kPathSize];
  std::snprintf(folder, sizeof folder, "%s", archivePath);
  // Cuts after the last separator and keeps it: "mass:/A/B.psu" gives "mass:/A/", and "mass:B.psu"
  // gives "mass:".
  char* cut = std::strrchr(folder, '/');
  if (cut == nullptr) cut = std::strchr(folder, ':');
  if (cut != nullptr) cut[1] = '\0';
  return ImportArchive(job, destination, folder, archivePath);
}

int CopyEntry(PasteJob& job, const char* destination, const char* source, const FileEntry& entry, int depth) {
  if (depth < 0 || depth >= kCopyDepthSlots) return -1;
  // Clears what an earlier sibling at this depth left, which would otherwise decide how the next
  // folder's children are copied.
  job.levels[depth] = CopyLevel{};
  char destinationName[sizeof entry.name];
  std::snprintf(destinationName, sizeof destinationName, "%s", entry.name);
  // Only the pasted entry is renamed, never its children. A cancelled or empty input keeps the old
  // name.
  if (job.mode == kPasteRename && depth == 0 && job.screens.textInput != nullptr) {
    char typed[sizeof entry.name];
    std::snprintf(typed, sizeof typed, "%s", entry.name);
    if (job.screens.textInput(typed, kNameLimit) > 0 && typed[0] != '\0')
      std::snprintf(destinationName, sizeof destinationName, "%s", typed);
  }
  char sourcePath[kPathSize];
  char destinationPath[kPathSize];
  JoinOpPath(sourcePath, source, entry.name);
  JoinOpPath(destinationPath, destination, destinationName);
  // Copying a file onto itself would remove it before writing, so equal paths end here as success.
  if (std::strcmp(sourcePath, destinationPath) == 0) return 0;
  if (!IsFolder(entry)) {
    if (job.mode == kPasteImport && depth == 0 && IsSaveArchiveFile(sourcePath, entry.name))
      return ImportArchive(job, destination, source, sourcePath);
    return CopyFile(job, destinationPath, sourcePath, entry, depth);
  }
  return CopyFolder(job, destination, source, entry, destinationName, depth, destinationPath, sourcePath);
}
