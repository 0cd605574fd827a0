// kestrel's entry on the host: the command line, the console model, the front end.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::puts("kestrel");
  return 0;
}
