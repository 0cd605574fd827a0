// Releasing what the program holds before control goes to another program, and taking
// up the menu again when that start fails after all.
#pragma once

// Clears the screen, frees the settings, font and language data, closes both controller
// ports and the keyboard client, and stops the millisecond clock.
void PrepareForLaunch();
// After a start that returned (a partition that cannot be mounted, a ROM program that
// does not start): settings read again, language, font, controllers, keyboard and clock
// back, and the main menu goes on. statusMessage is kept.
void ResumeAfterFailedStart();
