// Taking a path inside a device apart: components split at '/' and '\', "." dropped,
// ".." climbing but never above the top.
#pragma once

#include <string>
#include <vector>

// False when the path climbs above its top.
bool SplitInnerPath(const std::string& inner, std::vector<std::string>* components);
