// A name read from an image or an archive, fit to be printed: a name is outside input,
// and raw control bytes (a new line, ESC) would reach the terminal or split a line of a
// listing. Printable ASCII stays as it is; a backslash becomes "\\" and every other
// byte "\xNN".
#pragma once

#include <cstddef>
#include <string>

std::string ShownName(const std::string& name);
// The same into a buffer of outSize bytes (cut to fit, always ended).
void ShownNameInto(const char* name, char* out, size_t outSize);
