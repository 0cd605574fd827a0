// A new save archive replaces an old one only when it is complete: it is written under
// a name of its own beside the old one, then given the archive's name.
#pragma once

// The name the archive at archivePath is written under first (in the same folder).
void ArchiveBuildPath(const char* archivePath, char* out);
// Gives the complete archive at `built` the name archivePath, replacing an archive of
// that name; 0, or -1 when it cannot (`built` then stays as it is).
int PlaceBuiltArchive(const char* built, const char* archivePath);
