// The EE side of the console model for starting programs: EE memory as a 32 MiB array,
// the kernel's program-start calls, and the record of what the run ended with.
//
// kestrel copies the loader image into this memory and jumps to its entry; when the
// memory at that address holds the loader's code mark, the loader's main runs. When the
// loader jumps to a target, the run ends: the model throws ProgramEnded with a report of
// the path, entry point, arguments and loaded segments (each compared with the program
// file), or first hands the program's host file to the configured external command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main/platform/ee_memory.h"

// Zeroes all of EE memory (power on).
void EeMemoryClear();

struct EeLoadedSegment {
  uint32_t address;
  uint32_t fileBytes;
  uint32_t memoryBytes;
  bool matchesFile;  // EE memory holds the file's bytes, then zeroes up to memoryBytes
};

struct EeProgramStart {
  std::string path;  // argument 0 of the started program, or the ROM program's path
  // The path the program was chosen by, when argument 0 differs from it: a program on a
  // hard-disk partition is started as host:NAME through the host redirection.
  std::string chosenPath;
  uint32_t entry = 0;
  uint32_t globalPointer = 0;
  std::vector<std::string> arguments;
  std::vector<EeLoadedSegment> segments;
  bool romProgram = false;  // a program of the console's ROM, started by LoadExecPS2
  std::string hostFile;     // the host file handed to the external command
  int runnerStatus = -1;    // its exit status, -1 when none ran
  std::string runnerError;  // why the external command could not be started
};

// The most recent program start of this process; ClearProgramStart forgets it.
const EeProgramStart& LastProgramStart();
void ClearProgramStart();
// The report text the run ended with.
std::string DescribeProgramStart(const EeProgramStart& start);
