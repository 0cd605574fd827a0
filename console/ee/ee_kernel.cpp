// The EE kernel's program calls in the model: ExecPS2 runs the loader when its code is at
// the entry address and otherwise ends the run with a report of the started program;
// LoadExecPS2 knows the console's ROM programs; Exit returns to the console's browser.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "console/console_model.h"
#include "console/ee/ee_memory.h"
#include "console/iop/elf_loader_model.h"
#include "console/external_runner.h"
#include "loader/loader.h"
#include "loader/loader_image.h"
#include "main/platform/kernel.h"

namespace {

EeProgramStart lastStart;
std::vector<std::string> loaderArguments;  // what the loader was last started with

// The loader's request "pfs0:/DIR/X.ELF" with partition "hdd0:+APPS" names the program
// hdd0:/+APPS/DIR/X.ELF, the path the user chose; "" for programs not on a partition.
std::string PartitionProgramPath(const std::vector<std::string>& loader) {
  if (loader.size() < 2 || loader[0].rfind("pfs0:", 0) != 0 || loader[1].rfind("hdd0:", 0) != 0) return {};
  std::string partition = loader[1].substr(5);
  while (!partition.empty() && partition[0] == '/') partition.erase(0, 1);
  std::string inner = loader[0].substr(5);
  while (!inner.empty() && inner[0] == '/') inner.erase(0, 1);
  return partition.empty() ? std::string() : "hdd0:/" + partition + "/" + inner;
}

// A null argv gives an empty list. A null element becomes an empty string instead of being
// skipped, so the later arguments keep their index.
std::vector<std::string> CopyArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; argv != nullptr && i < argc; ++i)
    arguments.emplace_back(argv[i] == nullptr ? "" : argv[i]);
  return arguments;
}

// Recognises the loader by a byte mark at the entry address and not by its path, so it has to be
// in EE memory already.
bool LoaderCodeAt(uint32_t address) {
  const unsigned char* code = EeMemoryAt(address, kLoaderCodeMarkSize);
  return code != nullptr && std::memcmp(code, kLoaderCodeMark, kLoaderCodeMarkSize) == 0;
}

// Compares each loadable segment of the program file with what EE memory holds.
void DescribeSegments(EeProgramStart& start) {
  std::vector<unsigned char> bytes;
  // An empty path, an unreadable file or one that is not a valid ELF leaves the segment list
  // empty; the report then simply has no segment lines.
  if (start.path.empty() || ReadDeviceFile(start.path, &bytes) < 0) return;
  ElfHeader header{};
  std::vector<ElfProgramHeader> entries;
  if (ParseElfFile(bytes, &header, &entries) != kElfOk) return;
  for (const ElfProgramHeader& segment : entries) {
    if (segment.type != kElfLoadable) continue;
    const unsigned char* memory = EeMemoryAt(segment.vaddr, segment.memsz);
    // A null from EeMemoryAt counts as a mismatch, and the short circuit keeps memcmp from
    // touching it.
    bool matches = memory != nullptr &&
                   std::memcmp(memory, bytes.data() + segment.offset, segment.filesz) == 0;
    // The part beyond the file bytes must be zero: with 0x100 file bytes and 0x180 memory bytes,
    // offsets 0x100 to 0x17F are checked.
    for (uint32_t i = segment.filesz; matches && i < segment.memsz; ++i) matches = memory[i] == 0;
    start.segments.push_back({segment.vaddr, segment.filesz, segment.memsz, matches});
  }
}

// Ends every modelled program start by throwing, after running the external command if one is set.
// It takes a copy because it fills in the host file and the runner's result.
[[noreturn]] void EndRun(EeProgramStart start) {
  const std::string& runner = CurrentConsoleSettings().externalRunner;
  if (!runner.empty() && !start.romProgram) {
    start.hostFile = HostFileForProgram(start.path);
    if (!start.hostFile.empty()) {
      start.runnerStatus = RunExternalCommand(runner, start.hostFile, &start.runnerError);
      // Only after the command has returned, since it reads the program from this file.
      RemoveTemporaryProgramCopy(start.hostFile);
    }
  }
  lastStart = start;
  // The report is made after the runner's fields are filled. The exit code is 127 when the command
  // could not be started, 0 for a negative status, and otherwise the command's own status, so 3
  // stays 3.
  throw ProgramEnded(ProgramEnded::Reason::ProgramStarted, DescribeProgramStart(start),
                     !start.runnerError.empty() ? 127 : start.runnerStatus < 0 ? 0 : start.runnerStatus);
}

}  // namespace

const EeProgramStart& LastProgramStart() { return lastStart; }
void ClearProgramStart() { lastStart = EeProgramStart{}; }

std::string DescribeProgramStart(const EeProgramStart& start) {
  char line[1200];
  std::string text;
  if (start.chosenPath.empty()) {
    std::snprintf(line, sizeof line, "%s started: %s\n", start.romProgram ? "ROM program" : "Program",
                  start.path.c_str());
  } else {
    std::snprintf(line, sizeof line, "Program started: %s (as %s, its partition folder seen through host:)\n",
                  start.chosenPath.c_str(), start.path.c_str());
  }
  text += line;
  if (!start.romProgram) {
    std::snprintf(line, sizeof line, "  entry point 0x%08" PRIX32 ", global pointer 0x%08" PRIX32 "\n",
                  start.entry, start.globalPointer);
    text += line;
  }
  for (size_t i = 0; i < start.arguments.size(); ++i) {
    std::snprintf(line, sizeof line, "  argument %zu: \"%s\"\n", i, start.arguments[i].c_str());
    text += line;
  }
  for (const EeLoadedSegment& s : start.segments) {
    std::snprintf(line, sizeof line,
                  "  segment at 0x%08" PRIX32 ": %" PRIu32 " file bytes, %" PRIu32
                  " memory bytes, %s\n",
                  s.address, s.fileBytes, s.memoryBytes,
                  s.matchesFile ? "loaded as the file holds it" : "DIFFERS from the file");
    text += line;
  }
  if (!start.runnerError.empty()) {
    text += "  the external command could not be started: " +
            CurrentConsoleSettings().externalRunner + " " + start.hostFile + " (" + start.runnerError + ")\n";
  } else if (!start.hostFile.empty()) {
    std::snprintf(line, sizeof line, "  handed to the external command as %s (exit status %d)\n",
                  start.hostFile.c_str(), start.runnerStatus);
    text += line;
  }
  return text;
}

void FlushCache(int) {}

// With no other thread in the model to wake the caller, sleeping is the end of the run. It throws
// and never returns, which ExecPS2 relies on.
int SleepThread() {
  throw ProgramEnded(ProgramEnded::Reason::Halted, "The EE program halted: nothing left to run\n");
}

int ExecPS2(void* entry, void* gp, int argc, char** argv) {
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry));
  // The arguments are copied first: the started program replaces the caller's memory.
  std::vector<std::string> arguments = CopyArguments(argc, argv);
  if (LoaderCodeAt(address)) {
    loaderArguments = arguments;
    std::vector<char*> loaderArgv;
    for (std::string& a : arguments) loaderArgv.push_back(a.data());
    loaderArgv.push_back(nullptr);
    LoaderMain(static_cast<int>(arguments.size()), loaderArgv.data());
    SleepThread();
  }
  EeProgramStart start;
  start.path = arguments.empty() ? "" : arguments[0];
  start.entry = address;
  start.globalPointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gp));
  start.arguments = arguments;
  if (start.path.rfind("host:", 0) == 0) start.chosenPath = PartitionProgramPath(loaderArguments);
  loaderArguments.clear();
  DescribeSegments(start);
  EndRun(start);
}

int LoadExecPS2(const char* path, int argc, char** argv) {
  if (path == nullptr) return -1;
  // The ROM programs the program starts: the PS1 driver and the module-loading programs
  // that start the DVD player. Nothing else can be started this way in the model.
  const bool rom = std::strcmp(path, "rom0:PS1DRV") == 0 ||
                   std::strncmp(path, "moduleload", 10) == 0;
  // As with the real call, returning at all means failure; an accepted path leaves through the
  // exception. The second test compares only the first 10 characters, so a suffix or text after
  // "moduleload" is accepted too.
  if (!rom) return -1;
  EeProgramStart start;
  start.path = path;
  // Keeps EndRun from looking for a host file and handing it to the external command.
  start.romProgram = true;
  start.arguments = CopyArguments(argc, argv);
  EndRun(start);
}

// Unwinds to whoever runs the program, and the code travels in the exception as the exit status.
void Exit(int code) {
  throw ProgramEnded(ProgramEnded::Reason::ExitedToBrowser,
                     "Left to the console's own browser\n", code);
}
