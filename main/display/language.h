// Language files: entries lang(INDEX, NAME, "TEXT") that replace UI strings, the
// tokenizer, the loader with its error report, and the command paths that follow the
// language.
#pragma once

// Reads the next entry at *cursor (a NUL-terminated text). On an entry: the string's
// length (0 or more), *indexText at its first digit and *string at its first byte, and
// *cursor past its line break. -1 at the normal end; below -1 the first violation (-2
// no "lang" ... -18 junk after ")"), with *cursor where reading stopped.
int NextLanguageEntry(const char** cursor, const char** indexText, const char** string);
// The decimal index at text (saturating: anything of eight digits or more is 9999999).
int LanguageIndexValue(const char* text);

// Resets the table to English, loads LANG_FILE when set, reports a failure, and rebuilds
// the command paths. 0 after a successful load, -1 without a file, else the error code.
int LoadLanguage();
// Loads a language from a NUL-terminated text in memory (what LoadLanguage does after
// reading the file): 0, -6 for a syntax error or an index of 324 or more, -7 when the
// store cannot be allocated. A failure is reported and leaves the English texts.
int LoadLanguageFromText(const char* text);

// Who shows the error report besides the debug console. Without one it is shown with
// the yes/no dialog once the screen is set up (its answer is ignored).
using LanguageReportHandler = void (*)(const char* report);
void SetLanguageReportHandler(LanguageReportHandler handler);
// The report of the last failed load (empty after a good one).
const char* LastLanguageReport();
// Frees the language store (before another program starts); the table shows English.
void FreeLanguage();

// Rebuilds Misc and the sixteen command paths from the current UI strings, first
// rewriting launch paths that named a command by its previous name.
void RebuildCommandPaths();
