// What the program wrote to the EE's debug console, kept for tests.
#pragma once

#include <string>

std::string EeDebugText();
void EeDebugClear();
