// Leaving the program for the console's own software: the DVD player and the PS1 driver.
#pragma once

// Starts the console's DVD player (from a memory card, or from the ROM with its region's
// modules); returns only on failure, with the message in statusMessage.
void StartDvdPlayer();
// Starts the PS1 driver with the disc's boot path and version; returns only on failure.
void StartPs1Driver(const char* bootPath, const char* versionText);

// The DVD player's region letter: the first of "ACEJMORU" whose driver module
// rom1:EROMDRV<letter> loads, '\0' when only the module without a letter loads, -1 when
// none does.
int FindDvdRegionLetter();
// The ROM player's three arguments for a region letter ('\0' for none), 32 bytes each.
void BuildRomPlayerArguments(int letter, char arguments[3][32]);
