// Starting one of the modules linked into the program on the IOP model, as a host tool
// does before it reaches a device.
#pragma once

#include <string>
#include <vector>

// Starts the module `name` with the argument texts `args`: 0 when it started and its
// entry reported success, else -1.
int StartIopModule(const char* name, const std::vector<std::string>& args);
