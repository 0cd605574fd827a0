// Language files of any content: the tokenizer must stay inside the text and the
// loader must leave either the new texts or the English ones.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "main/display/language.h"
#include "main/display/ui_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLanguageReportHandler([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* cursor = text.c_str();
  const char* end = text.c_str() + std::strlen(text.c_str());
  for (;;) {
    const char* indexText = nullptr;
    const char* string = nullptr;
    const int length = NextLanguageEntry(&cursor, &indexText, &string);
    if (cursor < text.c_str() || cursor > end) __builtin_trap();
    if (length < 0) break;
    if (string < text.c_str() || string + length > end) __builtin_trap();
    (void)LanguageIndexValue(indexText);
  }
  if (LoadLanguageFromText(text.c_str()) != 0 && std::strcmp(UiString(16), "FileBrowser") != 0)
    __builtin_trap();
  for (int i = 0; i < kUiStringCount; ++i) (void)std::strlen(UiString(i));
  FreeLanguage();
  return 0;
}
