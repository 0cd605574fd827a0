// A console with two formatted memory cards and USB storage, screens that answer as a
// test says, and helpers to put saves on the cards and read them back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/fileops/make_folder.h"
#include "main/browser/fileops/paste.h"
#include "main/browser/fileops/paste_job.h"
#include "main/platform/libmc.h"
#include "tests/support/console_fixture.h"

struct PasteScreensDouble {
  static inline int answer = 1;              // what AskYesNo answers
  static inline int pressesBeforeCancel = -1;  // chunks before a button is pressed (-1 never)
  static inline std::vector<std::string> questions;
  static inline std::vector<std::string> boxes;
  static inline std::vector<std::string> messages;
  static inline std::string typed;           // what TextInput leaves ("" keeps the text)
  static inline int64_t clock = 0;
  static inline int64_t tick = 0;            // the clock advances by this much per look

  static void Reset() {
    answer = 1;
    pressesBeforeCancel = -1;
    questions.clear();
    boxes.clear();
    messages.clear();
    typed.clear();
    clock = 0;
    tick = 0;
  }
  static int Ask(const char* question) {
    questions.push_back(question);
    return answer;
  }
  static void Box(const char* text) {
    if (text != nullptr) boxes.push_back(text);
  }
  static void Message(const char* text) { messages.push_back(text); }
  static bool Pressed() { return pressesBeforeCancel >= 0 && pressesBeforeCancel-- == 0; }
  static int Input(char* buffer, int) {
    if (!typed.empty()) std::snprintf(buffer, 256, "%s", typed.c_str());
    return static_cast<int>(std::strlen(buffer));
  }
  static int64_t Now() { return clock += tick; }
  static PasteScreens Screens() { return {Ask, Box, Message, Pressed, Input, Now}; }
};

struct PasteFixture : ConsoleFixture {
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartUsbStorage();
    StartHostFolder();
    PasteScreensDouble::Reset();
  }

  // The network host's folder as host: (without the network stack under it).
  static void StartHostFolder() {
    const std::vector<unsigned char> image = MakeIopModuleImage("host_driver");
    int result = 0;
    IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr, &result);
  }

  PasteJob Job(int mode) const {
    PasteJob job;
    job.mode = mode;
    job.screens = PasteScreensDouble::Screens();
    return job;
  }

  static DateTime8 Time(int year, int month, int day, int hour, int minute, int second) {
    DateTime8 t{};
    t.Year = static_cast<uint16_t>(year);
    t.Month = static_cast<uint8_t>(month);
    t.Day = static_cast<uint8_t>(day);
    t.Hour = static_cast<uint8_t>(hour);
    t.Min = static_cast<uint8_t>(minute);
    t.Sec = static_cast<uint8_t>(second);
    return t;
  }

  // Writes a file through the device layer.
  static void Put(const std::string& path, const std::string& bytes) {
    const DevHandle handle = DevOpen(path.c_str(), FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(handle, 0) << path;
    ASSERT_EQ(DevWrite(handle, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    DevClose(handle);
  }
  static std::string Get(const std::string& path) {
    const DevHandle handle = DevOpen(path.c_str(), FIO_O_RDONLY);
    if (handle < 0) return "<missing>";
    std::string bytes;
    char buffer[4096];
    int got;
    while ((got = DevRead(handle, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    DevClose(handle);
    return bytes;
  }

  // Gives a card entry ("/SAVE/A") an attribute word and times.
  static void SetRecord(int port, const std::string& inner, uint16_t attr, const DateTime8& created,
                        const DateTime8& modified) {
    sceMcTblGetDir record{};
    record.AttrFile = attr;
    record._Create = created;
    record._Modify = modified;
    int command = 0;
    int result = 0;
    ASSERT_EQ(mcSetFileInfo(port, 0, inner.c_str(), &record, MC_SFI_ALL), 0);
    mcSync(MC_WAIT, &command, &result);
    ASSERT_EQ(result, 0) << inner;
  }

  // A save folder on a card with the given files (name -> bytes), each given an attribute
  // word 0x8497 + index and its own times; the folder gets 0x8427 and 2008-03-01 12:05:09.
  void MakeSave(const std::string& card, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& files) {
    ASSERT_EQ(MakeFolder((card + "/").c_str(), name.c_str()), 0);
    const int port = card == "mc1:" ? 1 : 0;
    for (size_t i = 0; i < files.size(); ++i) {
      Put(card + "/" + name + "/" + files[i].first, files[i].second);
      SetRecord(port, "/" + name + "/" + files[i].first, static_cast<uint16_t>(0x8497 + i),
                Time(2007, 1 + static_cast<int>(i), 2, 3, 4, 5), Time(2007, 6, 7 + static_cast<int>(i), 8, 9, 10));
    }
    SetRecord(port, "/" + name, 0x8427, Time(2008, 2, 28, 23, 59, 58), Time(2008, 3, 1, 12, 5, 9));
  }

  static FileEntry Entry(const std::string& folder, const std::string& name) {
    FileEntry entry{};
    EXPECT_TRUE(FindEntryOf(folder.c_str(), name.c_str(), &entry)) << folder << name;
    return entry;
  }
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<FileEntry> entries;
    std::vector<std::string> names;
    if (ListEntriesOf(folder.c_str(), &entries) < 0) return {"<unreadable>"};
    for (const FileEntry& entry : entries) names.push_back(entry.name);
    return names;
  }
};
