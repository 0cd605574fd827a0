// A scripted file chooser in place of the browser for the settings screens: each pick
// takes the next answer (result and path) and records the mode and the start path it
// was asked with. With no answer left the user "leaves" the chooser (-1).
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "main/config/settings.h"
#include "main/config/settings_screen.h"

struct PickScript {
  struct Answer {
    int result;
    std::string path;
  };
  static inline std::deque<Answer> answers;
  static inline std::vector<int> modes;
  static inline std::vector<std::string> starts;

  static int Pick(char* path, int mode) {
    modes.push_back(mode);
    starts.push_back(path);
    if (answers.empty()) return -1;
    const Answer answer = answers.front();
    answers.pop_front();
    std::snprintf(path, kPathSize, "%s", answer.path.c_str());
    return answer.result;
  }
  static void Install(std::deque<Answer> script = {}) {
    answers = std::move(script);
    modes.clear();
    starts.clear();
    pickPath = Pick;
  }
};
