// `kestrel save FILE`: what a save archive holds, read without a card.
#include <cstdio>
#include <cstring>

#include "console/frontend/subcommands.h"
#include "console/tools/card_saves.h"

// Returns 0 after the help text, 2 for a wrong number of arguments, and otherwise whatever
// ShowSaveArchive returns for the file.
int SaveToolMain(int argc, char** argv) {
  // Help is recognised only as the sole argument; with anything beside it the call ends in the
  // usage error below.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("Usage: kestrel save FILE\n"
               "\n"
               "Lists what a PS2 save archive holds (.psu, .max, .cbs, .sps, .xps or .psv,\n"
               "known by its contents): the format, the save folder's mode, times and name,\n"
               "the game title from its icon.sys, then one line per file, tab-separated: f,\n"
               "mode word, size in bytes, created, modified (\"-\" where the archive keeps no\n"
               "time), name. A damaged archive is refused with the reason.\n",
               stdout);
    return 0;
  }
  if (argc != 2) {
    std::fputs("kestrel save: needs one archive file\nTry 'kestrel save --help'.\n", stderr);
    return 2;
  }
  const int rc = ShowSaveArchive(argv[1]);
  // Pushes buffered listing text out before the result goes back to the caller.
  std::fflush(stdout);
  return rc;
}
