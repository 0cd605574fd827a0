/*
 * Looks only before the first "--", so a file named "--shared" can still be given after it.
 */
#include "console/tools/shared_option.h"

#include <algorithm>

bool TakeSharedOption(std::vector<std::string>* args) {
  const auto end = std::find(args->begin(), args->end(), "--");
  const auto kept = std::remove(args->begin(), end, "--shared");
  const bool found = kept != end;
  args->erase(kept, end);
  return found;
}
