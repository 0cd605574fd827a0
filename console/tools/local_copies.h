// Files that a command copies out to the host: each is written as NAME.kestrel-part and
// takes its name only once its data is on the host's disk. The data of a batch of files
// is synced with one call, so that copying a folder of many small files does not wait
// for the disk once per file.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct LocalCopies {
  std::vector<std::pair<std::string, std::string>> pending;  // complete piece, its name
  uint64_t bytes = 0;
  std::set<std::string> names;  // the pending pieces' names and the names they will take
};

// The name a copy is written under until it is complete.
std::string LocalPartName(const std::string& local);
// Called before a copy to `local` starts: when its name or its piece's name is one a
// pending piece holds or will take (a folder may hold both NAME and NAME.kestrel-part),
// the batch is finished first. False when finishing failed.
bool LocalCopyStarting(LocalCopies& copies, const std::string& local);
// Adds a complete piece; the batch is finished once it is large. False when finishing
// failed (each file named in a message; no piece stays behind).
bool LocalCopyDone(LocalCopies& copies, const std::string& local, uint64_t bytes);
// Syncs what is pending to the host's disk and gives each piece its name; false when
// that failed (the pieces are removed, each file named in a message).
bool FinishLocalCopies(LocalCopies& copies);
// Removes what is pending without naming it (the command failed before the end).
void DropLocalCopies(LocalCopies& copies);
