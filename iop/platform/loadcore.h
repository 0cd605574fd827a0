// How the IOP starts a module: its entry is called with the argument block split into
// argv, and its result says whether it stays resident.
#pragma once

constexpr int MODULE_RESIDENT_END = 0;
constexpr int MODULE_NO_RESIDENT_END = 1;
constexpr int MODULE_REMOVABLE_END = 2;

using IopModuleEntry = int (*)(int argc, char** argv);
