// `kestrel mount` in a program built without libfuse.
#include <cstdio>

#include "console/frontend/subcommands.h"

int MountToolMain(int, char**) {
  std::fputs("kestrel mount: this kestrel was built without FUSE (install libfuse3-dev and build "
             "again)\n", stderr);
  return 1;
}
