/*
 * Replaces the built-in interface strings in uiStringTable with those from a text of entries such
 * as lang(5, X, "Hi"). LoadLanguage goes back to the built-in strings, reads the configured file
 * into a temporary buffer and passes it to LoadLanguageFromText, where ParseLanguage walks it with
 * NextLanguageEntry. Negative codes travel back up the same path and end in a report. The new
 * strings reach the table only after the whole text has passed, and live in languageStore until
 * the next successful load or FreeLanguage.
 */
#include "main/display/language.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main/browser/dialogs/dialogs.h"
#include "main/config/settings.h"
#include "main/data/ui_strings_en.h"
#include "main/display/display_file.h"
#include "main/display/screen.h"
#include "main/display/ui_string_table.h"
#include "main/platform/ee_debug.h"

namespace {

char* languageStore = nullptr;
std::string lastReport;
LanguageReportHandler reportHandler = nullptr;

bool Blank(char c) { return c >= 1 && c <= 32; }
bool LineBreak(char c) { return c == '\r' || c == '\n'; }
bool InlineBlank(char c) { return Blank(c) && !LineBreak(c); }

void SkipBlanks(const char*& p) {
  while (Blank(*p)) ++p;
}
void SkipInlineBlanks(const char*& p) {
  while (InlineBlank(*p)) ++p;
}
void SkipToLineEnd(const char*& p) {
  while (*p != '\0' && !LineBreak(*p)) ++p;
}

// The error report's quotes of the text: at most 100 bytes from a place.
std::string Quote(const char* from) { return std::string(from, strnlen(from, 100)); }

// An error of -1 means nothing has failed yet. Both pointers lead into the text being parsed, so
// Report must run before that text is freed.
struct LoadState {
  int error = -1;
  int test = 0;
  int lastIndex = 0;
  const char* entryStart = nullptr;
  const char* stopPoint = nullptr;
};

void Report(const LoadState& state, const char* resolvedPath) {
  char head[256];
  std::snprintf(head, sizeof head,
                "LNG loading failed with error_id==%d and test==%d\n"
                "The latest string index (possibly invalid) was %d\n",
                state.error, state.test, state.lastIndex);
  lastReport = head;
  if (state.error == -2) {
    lastReport += "This was a failure to open the file:\n\"";
    lastReport += resolvedPath;
    lastReport += "\"\n";
  } else if (state.error == -6 && state.entryStart != nullptr) {
    lastReport += "This was a parsing error when trying to parse the text:\n\"";
    lastReport += Quote(state.entryStart);
    lastReport += "\"\nThat attempt failed somehow, after reaching this point:\n\"";
    lastReport += Quote(state.stopPoint);
    lastReport += "\"\n";
  }
  lastReport += "Use either OK or CANCEL to continue (no diff)";
  EeDebugPrintf("%s\n", lastReport.c_str());
  if (reportHandler != nullptr)
    reportHandler(lastReport.c_str());
  else if (gsGlobal != nullptr)
    AskYesNo(lastReport.c_str());  // the answer changes nothing
}

// Both passes over the text: the first checks every entry and sums the store size, the
// second (store given) copies the strings and points the table at them.
int ParseLanguage(const char* text, LoadState& state, const char** table, char* store,
                  size_t* total) {
  const char* cursor = text;
  size_t used = 0;
  for (;;) {
    state.entryStart = cursor;
    const char* indexText = nullptr;
    const char* string = nullptr;
    const int length = NextLanguageEntry(&cursor, &indexText, &string);
    state.stopPoint = cursor;
    state.test = length;
    if (length == -1) break;
    if (length < -1) return -6;
    const int index = LanguageIndexValue(indexText);
    state.lastIndex = index;
    // The index is read from digits alone and cannot be negative, so this bound is enough to keep
    // the table write in range.
    if (index >= kUiStringCount) return -6;
    if (store != nullptr) {
      std::memcpy(store + used, string, static_cast<size_t>(length));
      store[used + length] = '\0';
      table[index] = store + used;
    }
    // Counts the terminator too: "OK" and "Cancel" take 3 + 7 = 10 bytes, the second starting at
    // offset 3. For a repeated index both copies are stored and the later one wins.
    used += static_cast<size_t>(length) + 1;
  }
  *total = used;
  return 0;
}

}  // namespace

int LanguageIndexValue(const char* text) {
  int value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    // Stops long before an int could overflow: 1234567 followed by one more digit gives 9999999.
    if (value >= 999999) return 9999999;
    value = value * 10 + (*p - '0');
  }
  return value;
}

// Returns the string's length, -1 at the end of the text, or a lower code telling which step
// failed. For lang(5, X, "Hi") and a line break it returns 2, with the pointers at the 5 and the H
// inside the caller's text, not terminated there.
int NextLanguageEntry(const char** cursor, const char** indexText, const char** string) {
  const char* p = *cursor;
  // Stops with a result, leaving the cursor where reading ended.
  const auto stop = [&](int result) {
    *cursor = p;
    return result;
  };
  // After the blanks, the byte c: 0 with p past it; else endCode at the end of the text,
  // endCode - 1 for any other byte.
  const auto want = [&](char c, bool inlineBlanks, int endCode) {
    if (inlineBlanks)
      SkipInlineBlanks(p);
    else
      SkipBlanks(p);
    if (*p == '\0') return endCode;
    if (*p != c) return endCode - 1;
    ++p;
    return 0;
  };
  for (;;) {
    SkipBlanks(p);
    if (*p == '\0') return stop(-1);
    if (p[0] != '/' || p[1] != '/') break;
    SkipToLineEnd(p);
  }
  if (std::strncmp(p, "lang", 4) != 0) return stop(-2);
  p += 4;
  if (const int r = want('(', true, -3)) return stop(r);
  SkipInlineBlanks(p);
  if (*p == '\0') return stop(-5);
  if (*p < '0' || *p > '9') return stop(-6);
  *indexText = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (const int r = want(',', false, -7)) return stop(r);
  // The middle field is passed over unchecked: it may be empty, but no line break may come between
  // its first byte and the comma.
  SkipBlanks(p);
  if (*p == '\0') return stop(-9);
  while (*p != ',' && *p != '\0' && !LineBreak(*p)) ++p;
  if (*p != ',') return stop(-10);
  ++p;
  if (const int r = want('"', false, -11)) return stop(r);
  // A quote after a backslash does not end the string, and the backslash stays in it. At the first
  // byte p[-1] is the opening quote.
  const char* start = p;
  while (*p != '\0' && !LineBreak(*p) && !(*p == '"' && p[-1] != '\\')) ++p;
  if (*p != '"') return stop(-13);
  *string = start;
  const int length = static_cast<int>(p - start);
  ++p;
  if (const int r = want(')', false, -14)) return stop(r);
  SkipInlineBlanks(p);
  // The last entry needs a line break too; without one the whole text is rejected.
  if (*p == '\0') return stop(-16);
  if (p[0] == '/' && p[1] == '/') {
    SkipToLineEnd(p);
    if (*p == '\0') return stop(-17);
  }
  if (!LineBreak(*p)) return stop(-18);
  if (*p == '\r') ++p;
  if (*p == '\n') ++p;
  return stop(length);
}

int LoadLanguageFromText(const char* text) {
  LoadState state;
  size_t total = 0;
  state.error = ParseLanguage(text, state, nullptr, nullptr, &total);
  if (state.error == 0) {
    // The spare byte keeps the request above zero for a text without entries, where malloc(0)
    // could return null and look like a failure.
    char* store = static_cast<char*>(std::malloc(total + 1));
    if (store == nullptr) {
      state.error = -7;
    } else {
      const char* table[kUiStringCount];
      // Strings that the text does not mention keep their built-in wording.
      for (int i = 0; i < kUiStringCount; ++i) table[i] = kBuiltinUiStrings[i];
      ParseLanguage(text, state, table, store, &total);
      // The old store goes only now, so a failed load leaves the previous strings in use.
      std::free(languageStore);
      languageStore = store;
      std::memcpy(uiStringTable, table, sizeof table);
      lastReport.clear();
      return 0;
    }
  }
  Report(state, "");
  return state.error;
}

int LoadLanguage() {
  FreeLanguage();
  lastReport.clear();
  const char* path = CurrentSettings().LANG_FILE;
  int error = -1;
  if (path[0] != '\0') {
    char resolved[kPathSize];
    const int handle = OpenDisplayFile(path, resolved);
    LoadState state;
    if (handle < 0) {
      state.error = -2;
    } else {
      const int size = DisplayFileSize(handle);
      char* text = size < 1 ? nullptr : static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
      if (size < 1)
        state.error = -3;
      else if (text == nullptr)
        state.error = -4;
      else if (ReadDisplayFile(handle, text, size) != size)
        state.error = -5;
      CloseDisplayFile(handle);
      // Still -1 means the file was read completely. The parser finds the end by the zero byte,
      // for which the buffer has one extra place.
      if (state.error == -1) {
        text[size] = '\0';
        state.error = LoadLanguageFromText(text);
      }
      std::free(text);
    }
    error = state.error;
    // Codes -6 and -7 were already reported by LoadLanguageFromText, while the text still existed.
    if (error <= -2 && error >= -5) Report(state, resolved);
  }
  RebuildCommandPaths();
  return error;
}

void SetLanguageReportHandler(LanguageReportHandler handler) { reportHandler = handler; }
const char* LastLanguageReport() { return lastReport.c_str(); }

void FreeLanguage() {
  // The table is reset first so that it does not point into freed memory.
  ResetUiStrings();
  std::free(languageStore);
  languageStore = nullptr;
}
