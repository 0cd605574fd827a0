// Reading save archives. A ".psu" file has no magic number, so an archive is judged by
// its structure before anything is written: a folder header whose member count fits the
// file, members that lie inside it, plain member names and no folders inside. Archives
// of other tools (a card cluster number at offset 0x10, 0x00 fill, a last member without
// its fill) are accepted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "main/browser/device_io/device_io.h"
#include "main/browser/saves/psu_format.h"

struct PsuArchive {
  DevHandle handle = -1;
  PsuHeader folder;        // the folder header as read
  uint32_t files = 0;      // file members
  long long cardBytes = 0; // what the save takes on a card with 1 KiB clusters
};

// Opens and checks the archive at path (a prepared device path), leaving the handle
// after the folder header. 0; or -1 with the handle closed and the reason in why.
int OpenPsuArchive(const char* path, PsuArchive* archive, char* why, size_t whySize);
// The same for an archive already open on handle (closed when the check fails).
int CheckOpenedPsuArchive(DevHandle handle, PsuArchive* archive, char* why, size_t whySize);
// Where the check reads an archive's bytes: readAt gives the bytes read at an offset.
struct PsuSource {
  void* context;
  int (*readAt)(void* context, long long offset, void* buffer, int length);
  long long size;
};
// Checks the structure of an archive (archive->handle is left alone): 0 or -1 with why.
int CheckPsuArchive(const PsuSource& source, PsuArchive* archive, char* why, size_t whySize);

// The next member header: 0, or -1 on a short read.
int ReadPsuMember(DevHandle handle, PsuHeader* header);
// Steps over a member's fill bytes.
void SkipPsuFill(DevHandle handle, uint32_t size);
