/*
 * Cuts a path into components, each closed by a separator or the end of the text: "a//b/../c"
 * gives a and c, while "a/../.." returns false at the second climb.
 */
#include "console/devices/path_components.h"

bool SplitInnerPath(const std::string& inner, std::vector<std::string>* components) {
  components->clear();
  std::string part;
  auto flush = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") {
      if (components->empty()) return false;
      components->pop_back();
    } else {
      components->push_back(part);
    }
    part.clear();
    return true;
  };
  for (char c : inner) {
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  return flush();
}
