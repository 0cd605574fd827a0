// The page commands "Load CNF", "Load CNF--", "Load CNF++" and the "Set CNF_Path" logic.
#pragma once

// KESTREL.CNF for page 0, KESTREL%i.CNF for the others.
void SetConfigFileNameForPage();
void LoadConfigPage();      // "Load CNF": re-read the current page and apply it
void LoadPreviousConfig();  // "Load CNF--"
void LoadNextConfig();      // "Load CNF++"
// Set CNF_Path with the file the user chose: its folder becomes CNF_Path, the location
// is applied, and statusMessage says whether it is valid.
void SetCnfPathFromChoice(const char* chosenFile);

// After a page was read: the steps that apply it, in order (location, screen, skins,
// language, font, automatic-entry time-out, disc driver), and the message re-made in the
// newly loaded language.
void ApplyLoadedConfig(bool readSucceeded);
// Re-makes a configuration message whose leading UI string was `oldLead`, with the same
// string in the current language and the rest of the text kept.
void RemakeConfigMessage(char* message, const char* oldLead, int uiString);

// What applying needs from the screens and the main loop.
void ApplyDisplayAfterConfigRead();
void ArmAutomaticEntry();
