// Texts both image tools print the same way: sizes a person reads beside the exact
// figure, and the reasons for the I/O manager's failure codes in words.
#pragma once

#include <cstdint>
#include <string>

// A size in binary units as a person reads it, one decimal unless whole: "512 bytes",
// "4 KiB", "7.7 MiB", "37.3 GiB" (as df -h, with the unit spelt out).
std::string ReadableSize(uint64_t bytes);
// "8110080 (7.7 MiB)": the exact number of bytes, then the readable size.
std::string BytesWithReadable(uint64_t bytes);

// What a failure code of a file operation means, in a few words ("is a folder"). A code
// the table does not know is given by number, as the one thing left to say about it.
std::string FileErrorReason(int code);

// The hint both tools give when `rm` meets a folder.
constexpr const char* kRmFolderReason = "is a folder (use rmdir, or rm -r for its contents too)";
