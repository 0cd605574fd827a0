// What IOP modules printed on the IOP's console, kept for tests; echoed to standard
// error when KESTREL_IOP_CONSOLE is set in the environment.
#pragma once

#include <string>

std::string IopConsoleText();
void IopConsoleClear();
