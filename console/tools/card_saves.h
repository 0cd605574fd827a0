// The card tool's save-archive commands: import of every archive format, export to
// ".psu" or ".max" (one save, several, or all of them), the mode flags of entries, and
// the listing of an archive without a card.
#pragma once

#include <string>
#include <vector>

// `import FILE... [--as NAME]` on the mounted card vmc0:.
int ImportSaveFiles(std::vector<std::string> args);
// `export SAVE... [--all] [--format psu|max] [--long-names] [-o OUT | -d FOLDER]`, and
// the older `export SAVE OUT`.
int ExportSaveFolders(std::vector<std::string> args);
// `set|clear FLAGS... PATH...`.
int ChangeModeFlags(bool set, std::vector<std::string> args);
// `kestrel save FILE` and `kestrel card info FILE`: what an archive holds.
int ShowSaveArchive(const std::string& file);
