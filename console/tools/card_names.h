// Which names a card entry can have: what the card holds and the console's browser shows.
#pragma once

#include <string>

constexpr int kCardNameChars = 32;

// Why a card entry cannot be called `name`, or "" when it can. Lengths are counted in
// characters (UTF-8), so the message matches what the user typed.
std::string CardNameProblem(const std::string& name);
