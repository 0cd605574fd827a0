// The rollback journal of a card image: before the card tool changes an image in place
// it writes the old bytes of every range it will change into IMAGE.kestrel-journal
// beside it and makes that reach the disk; the journal is removed once the new bytes
// are on the disk. Whoever opens the image next for writing (the tool, the console's
// card slots, a mounted card image) and finds a journal puts the old bytes back, so an
// interrupted write-back leaves the old card, never a mix of old and new.
//
// The journal: "KCJOURN1", the image size (8 bytes, little-endian), the page stride
// (4), the range count (4); per range its offset and length (8 each) and its bytes as
// blocks of one stride each (the last may be shorter), each a tag byte 0 followed by
// the block or a tag byte 1 for "the same bytes as the block before in this range"
// (erased pages all look alike); then an FNV-1a hash of everything before (8). A
// journal cut short or with a wrong hash was never complete, so the image was not yet
// touched: it is simply removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CardRange {
  uint64_t offset = 0;
  uint64_t length = 0;
};

std::string CardJournalPath(const std::string& image);
// Writes `length` bytes at `offset` of a host file, whole (one call unless the host
// writes less); 0 or a negative console error code.
int WriteImageRange(int fd, const char* bytes, size_t length, uint64_t offset);

// The journal's bytes for the ranges of `old`, the old bytes of an image of imageSize
// bytes (only those inside the ranges are read).
std::string EncodeCardJournal(const char* old, uint64_t imageSize, uint32_t stride,
                              const std::vector<CardRange>& ranges);
// Writes the journal beside the image and makes it (and its name) reach the disk; 0 or a
// negative console error code.
int WriteCardJournal(const std::string& image, const std::string& journal);
// Removes the journal durably (the new card is then the one that stays).
int RemoveCardJournal(const std::string& image);

// Puts back the old bytes a complete journal holds into `bytes` (an image of `size`
// bytes in memory);
// 1 when a journal was applied, 0 when there was none or it was incomplete, negative
// when it cannot be read.
int ApplyCardJournal(const std::string& image, char* bytes, uint64_t size);
// At an open for writing (the caller holds the exclusive lock): rolls a pending journal
// back into the image file and removes it; 1 rolled back, 0 nothing pending, negative on
// failure (the journal then stays for the next open).
int RecoverCardJournal(int fd, const std::string& image);
