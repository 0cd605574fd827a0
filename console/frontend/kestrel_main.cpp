// kestrel's entry on the host: the command line, the console model, the front end.
#include <cstdio>
#include <cstring>

#include "console/frontend/subcommands.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "hdd") == 0) return HddToolMain(argc - 1, argv + 1);
  std::puts("kestrel");
  return 0;
}
