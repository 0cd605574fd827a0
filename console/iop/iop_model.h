// The IOP model: module images carried in the program, starting them with an argument
// block, the resident-module list, and the reset that forgets every loaded module.
#pragma once

#include <string>
#include <vector>

#include "iop/platform/loadcore.h"

// A module the model can start: the name its image carries (also the name it stays
// resident under) and its entry. The table lives in console/module_table.cpp.
struct IopModuleDefinition {
  const char* name;
  IopModuleEntry entry;
};
const IopModuleDefinition* FindIopModuleDefinition(const std::string& name);

// Every module image starts with these 8 bytes, then the module's name and a NUL.
constexpr char kIopModuleImageMagic[8] = {'K', 'S', 'T', 'I', 'R', 'X', '1', '\0'};
// Builds the image bytes for a module name (the program's built-in images use it, and
// tests that write driver files).
std::vector<unsigned char> MakeIopModuleImage(const std::string& name);

// Starts a module image; module id > 0 or a negative code (not an image, unknown
// module). *startResult receives the module's own result.
int IopStartModuleImage(const void* image, unsigned size, unsigned argLength, const char* args,
                        int* startResult);
int IopFindResidentModule(const std::string& name);
// The names of the resident modules, in the order they started.
std::vector<std::string> IopResidentModuleNames();
// Loads are logged for tests: one record per start, in order.
struct IopModuleStart {
  std::string name;
  std::vector<std::string> argv;  // argv[0] is the module name
  std::string argBlock;           // the argument block exactly as passed
  int result;
};
const std::vector<IopModuleStart>& IopModuleStartLog();
void IopClearModuleStartLog();
// Forgets every resident module and every device but the ROM's.
void IopReset();
