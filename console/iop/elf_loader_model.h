// The IOP's ELF loader in the model (SifLoadElf): reads a program file through the I/O
// manager and places its loadable segments into EE memory.
#pragma once

#include <string>
#include <vector>

#include "loader/elf_image.h"

// Reads a whole file through the I/O manager; 0, or a negative code (-27 for a file
// larger than EE memory, which no program can be).
int ReadDeviceFile(const std::string& path, std::vector<unsigned char>* bytes);

// The header and program-header entries of a program file's bytes, checked for loading
// into program memory (from the loader's end to the end of EE memory). kElfOk, or the
// check that failed.
int ParseElfFile(const std::vector<unsigned char>& bytes, ElfHeader* header,
                 std::vector<ElfProgramHeader>* entries);
