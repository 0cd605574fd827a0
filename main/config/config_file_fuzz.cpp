// Parses arbitrary bytes as a configuration file: the tokenizer and every key handler
// must stay inside the text and the settings' fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "main/config/config_file.h"
#include "main/config/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  ResetSettings();
  ParseConfigText(text.data());
  const Settings& s = CurrentSettings();
  // Every text field stays terminated inside its bounds.
  if (std::memchr(s.Menu_Title, '\0', sizeof s.Menu_Title) == nullptr) __builtin_trap();
  if (std::memchr(s.Misc, '\0', sizeof s.Misc) == nullptr) __builtin_trap();
  for (const auto& path : PathPad)
    if (std::memchr(path, '\0', sizeof path) == nullptr) __builtin_trap();
  return 0;
}
