// How the card tool reports: "kestrel card: " and the message on standard error.
#pragma once

namespace card_tool {

// A failure: the message, and exit status 1.
int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Wrong arguments: what is wrong and where help is, and exit status 2.
int Usage(const char* what);

}  // namespace card_tool
