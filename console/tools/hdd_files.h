// The disk tool's commands on the files inside a partition (`ls PART:/PATH`, `get`,
// `put`, `mkdir`, `rm`, `rmdir`, `mv`, `df PART`, `check PART`, `mkfs PART`). They go
// through the partition file-system driver mounted on pfs0:, as the console does.
#pragma once

#include <string>

// Whether the command with these arguments works on a partition's contents.
bool IsHddFilesCommand(const std::string& command, int argc, char** argv);
// Runs it (the partition driver is already started); the exit status.
int RunHddFilesCommand(const std::string& command, int argc, char** argv);
// The usage lines of these commands.
extern const char kHddFilesUsage[];
// Makes a fresh file system on a partition; 0 or a negative code.
int MakeHddFileSystem(const std::string& partition);
// Mounts the partition's file system once, so that it grows into sub-partitions added
// since (nothing happens when the partition holds none); 0 or a negative code.
int GrowHddFileSystem(const std::string& partition);
// Starts the partition file-system driver and mounts the partition on pfs0: (read-only
// when asked); 0, or a negative code after a message on stderr.
int MountHddPartition(const std::string& partition, bool readOnly);
