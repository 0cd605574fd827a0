// A console switched on for one test: a temporary console folder with the USB storage
// folder mass/ and the network host folder host/, EE memory cleared, and the USB drivers
// resident (as after a start from USB storage).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console_model.h"
#include "console/ee_memory.h"
#include "tests/support/temp_folder.h"

struct ConsoleFixture : ::testing::Test {
  TempFolder temp;
  ConsoleSettings settings;

  void SetUp() override {
    temp.Write("mass/.keep", "");
    temp.Write("host/.keep", "");
    settings.folder = temp.path;
    settings.bootPath = "mass:BOOT/KESTREL.ELF";
    settings.hddImage = "";
    settings.discImage = "";
    settings.virtualClock = true;
    ASSERT_EQ(ConsolePowerOn(settings), 0);
    EeMemoryClear();
    ClearProgramStart();
  }
  void TearDown() override { ConsolePowerOff(); }

  // Runs fn, which must end the run; gives the reason and the report.
  template <typename Fn>
  ProgramEnded::Reason RunToEnd(Fn fn, std::string* report = nullptr) {
    try {
      fn();
    } catch (const ProgramEnded& ended) {
      if (report != nullptr) *report = ended.what();
      return ended.reason;
    }
    ADD_FAILURE() << "the run did not end";
    return ProgramEnded::Reason::ScriptEnded;
  }
};
