// A directory entry: 512 bytes, one per page, two per cluster.
#pragma once

#include <cstdint>

constexpr int kCardEntryLen = 512;
constexpr int kCardNameLen = 32;

// Mode word bits.
constexpr uint16_t kCardModeExists = 0x8000;
constexpr uint16_t kCardModeHidden = 0x2000;
constexpr uint16_t kCardModeWritten = 0x0400;
constexpr uint16_t kCardModeClosed = 0x0080;
constexpr uint16_t kCardModeFolder = 0x0020;
constexpr uint16_t kCardModeFile = 0x0010;
constexpr uint16_t kCardModeExec = 0x0004;
constexpr uint16_t kCardModeWrite = 0x0002;
constexpr uint16_t kCardModeRead = 0x0001;
// The words written for new entries.
constexpr uint16_t kCardModeNewFile = 0x8417;
constexpr uint16_t kCardModeNewFolder = 0x8427;
constexpr uint16_t kCardModeRootParent = 0xA426;

constexpr uint32_t kCardNoCluster = 0xFFFFFFFF;

struct CardDirEntry {
  uint16_t mode;
  uint32_t length;        // bytes of a file; entries of a folder
  uint8_t created[8];     // DateTime8
  uint32_t cluster;       // first cluster (relative)
  uint32_t dirEntry;      // in a folder's ".": its index in the parent
  uint8_t modified[8];
  uint32_t attr;          // user attribute word
  char name[kCardNameLen + 1];  // always NUL-terminated here
};

void ParseCardDirEntry(const uint8_t bytes[kCardEntryLen], CardDirEntry* entry);
void BuildCardDirEntry(const CardDirEntry& entry, uint8_t bytes[kCardEntryLen]);
// A new entry with the given mode, length, cluster and name, both times set to `now`.
CardDirEntry MakeCardDirEntry(uint16_t mode, uint32_t length, uint32_t cluster,
                              const char* name, const uint8_t now[8]);

inline bool CardEntryLive(const CardDirEntry& e) { return (e.mode & kCardModeExists) != 0; }
inline bool CardEntryIsFolder(const CardDirEntry& e) { return (e.mode & kCardModeFolder) != 0; }
inline bool CardEntryIsFile(const CardDirEntry& e) { return (e.mode & kCardModeFile) != 0; }
