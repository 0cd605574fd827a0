// The card tool's image held in memory for one command: the card driver reads and
// writes it through a device of its own ("cardmem:NAME"), and the bytes it changed are
// written back to the file at the driver's sync (its unmount). A batch of hundreds of
// files then costs memory copies instead of a host read for every page the driver
// looks at; what reaches the file is byte for byte what the driver wrote.
//
// The image is read with one call. A write-back goes from the old card to the new one
// as a whole: the old bytes of the changed ranges go into a rollback journal beside the
// image first, then each contiguous changed range is written with one call, the image
// is synced and the journal removed. An I/O error on the way puts the old bytes back;
// a kill leaves the journal, and the next open rolls it back.
#pragma once

#include <cstddef>
#include <string>

constexpr const char* kMemoryImageDevice = "cardmem";

// Reads the image from fd (open on hostPath, locked; writable unless readOnly) and
// registers the device; 0, or -1 when the file cannot be read whole (the caller then
// serves it from the file itself). A read-only command sees the card a pending journal
// would roll back to. A `fresh` image (one being built under a name of its own, not yet
// the card's) is written back without a journal: an interruption leaves no card.
int LoadMemoryImage(int fd, const std::string& hostPath, bool readOnly, bool fresh = false);
// The bytes of the image held in memory (as the driver left them); false when the
// command's image is not held in memory.
bool MemoryImageBytes(const unsigned char** bytes, size_t* size);
// Whether every change reached the file (false after a failed write-back).
bool MemoryImageWritten();
// Writes the changes made so far back to the file as the driver's close does, and keeps
// the image in memory for more (a program that keeps the card mounted for long); 0, or
// -IO_ENOSPC when the host's disk is full, -IO_EIO for any other failure: the file then
// holds the card as before and the changes wait for the next write-back.
int WriteBackMemoryImage();

// Tests: the n-th range written back from now (1: the next) fails as an I/O error would.
void FailMemoryImageWriteAt(int n);
