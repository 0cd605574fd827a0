// The tools' --shared option: a command that only reads looks at an image another
// program holds, without a lock of its own.
#pragma once

#include <string>
#include <vector>

// Takes every "--shared" out of args (up to a "--", which stays); whether there was one.
bool TakeSharedOption(std::vector<std::string>* args);
