// The main configuration file "KESTREL.CNF" and its pages: the line syntax, reading with
// its fall-back locations, the exact text written and where it goes.
#pragma once

#include <cstdint>
#include <string>

// Tokenizer over a writable NUL-terminated text. On true, name and value point into the
// text (both terminated in place) and cursor has moved past the line.
bool NextConfigEntry(char** cursor, char** name, char** value);

// Reads a file whole into a new buffer one byte longer, NUL-terminated (delete[]); null
// when it cannot be opened or the buffer not allocated.
char* ReadWholeFile(const char* path);
// ReadWholeFile, also giving the number of bytes read (the file may hold NUL bytes).
char* ReadWholeFileSized(const char* path, int* length);

// Applies one entry of the GUI subset; true when the name was one of its 18 keys.
bool ApplyGuiEntry(const char* name, const char* value);
// Appends the 18 GUI lines; returns their length.
int FormatGuiBlock(std::string& text);

// Applies the entries of a configuration text (parsed in place) to the current settings,
// which the caller has reset. False when the first entry is not a non-zero CNF_version.
bool ParseConfigText(char* text);

int ReadConfigFile(char* message, const char* fileName);
void WriteConfigFile(char* message, const char* fileName);
// The full text WriteConfigFile writes for the current settings.
std::string FormatConfigText();

// A valid CNF_Path replaces the launch directory.
void ApplyConfigLocation();

// Number conversions of the file: decimal with optional sign, hexadecimal with digits
// 0-9 and A-F; both end at the first other byte and give 0 without digits.
int ConfigDecimal(const char* text);
uint64_t ConfigHex(const char* text);

// The size of the message buffers ReadConfigFile and WriteConfigFile write.
constexpr int kConfigMessageSize = 2050;
