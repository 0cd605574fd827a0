// Hands a started program to an external command (an emulator, say): the command line
// configured by the user, split into words, with the program's host file appended as the
// last argument. No shell is involved, so a file name cannot change what runs.
#pragma once

#include <string>
#include <vector>

// The command's words: split at blanks, double quotes group a word.
std::vector<std::string> SplitCommandLine(const std::string& command);
// Runs the command and waits for it; its exit status, or -1 when it could not run (error,
// when given, then says why: "No such file or directory", ...).
int RunExternalCommand(const std::string& command, const std::string& hostFile,
                       std::string* error = nullptr);

// The host file behind a device path: the file of a host-folder device or of a mounted
// partition (through the host redirection, too), or, for files that live inside an
// image (cards, the disc), a copy written to a temporary folder. Empty when the file
// cannot be read.
std::string HostFileForProgram(const std::string& devicePath);
// Removes the temporary copy HostFileForProgram made (and its folder); a host file that
// was not such a copy is left alone.
void RemoveTemporaryProgramCopy(const std::string& hostFile);
