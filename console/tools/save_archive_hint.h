// A save archive given to the card tool where a card image belongs: the tool says what
// the file is and how its save gets onto a card, instead of calling it an unformatted
// card (and never formats it).
#pragma once

#include <string>

// The message for an image path whose name ends in a save archive's extension (.psu,
// .max, .cbs, .sps, .xps, .psv, in any case), or "".
std::string SaveArchiveInsteadOfCard(const std::string& imagePath);
