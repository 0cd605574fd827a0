// Runs a modal screen under a headless input script (wait, tap, key, stick ... as the
// headless front end reads them); true when the screen returned before the script
// ended.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/frontend/headless.h"

template <typename Screen>
bool RunScreenUnderScript(const std::string& script, Screen screen) {
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_TRUE(ParseInputScript(script, &commands, &error)) << error;
  StartScript(commands, "screen script");
  bool returned = false;
  try {
    screen();
    returned = true;
  } catch (const ProgramEnded&) {
  }
  StopScript();
  return returned;
}
