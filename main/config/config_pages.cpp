/*
 * Moves cnfIndex through the pages 0 to cnfCount - 1, wrapping at both ends. Each move names the
 * page's file, reads it and applies the settings, even when the read failed. Choosing a CNF_Path
 * only applies the location and loads no page.
 */
#include "main/config/config_pages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "main/config/config_file.h"
#include "main/config/settings.h"
#include "main/display/ui_strings.h"
#include "main/startup/modules.h"

void SetConfigFileNameForPage() {
  if (cnfIndex == 0)
    std::snprintf(cnfFileName, kPathSize, "KESTREL.CNF");
  else
    std::snprintf(cnfFileName, kPathSize, "KESTREL%i.CNF", cnfIndex);
}

void RemakeConfigMessage(char* message, const char* oldLead, int uiString) {
  const size_t leadLength = std::strlen(oldLead);
  // Copied out first because the snprintf below overwrites the same buffer. A message without the
  // old lead is kept whole.
  std::string tail = std::strncmp(message, oldLead, leadLength) == 0 ? message + leadLength : message;
  std::snprintf(message, kConfigMessageSize, "%s%s", UiString(uiString), tail.c_str());
}

void ApplyLoadedConfig(bool readSucceeded) {
  const int lead = readSucceeded ? 46 : 45;
  // Must be copied before the steps below, which may change the language: the message still begins
  // with the old wording.
  const std::string oldLead = UiString(lead);
  ApplyConfigLocation();
  ApplyDisplayAfterConfigRead();
  ArmAutomaticEntry();
  if (CurrentSettings().Init_CDVD_Check) LoadCdvdModule();
  RemakeConfigMessage(statusMessage, oldLead.c_str(), lead);
}

void LoadConfigPage() {
  SetConfigFileNameForPage();
  const int result = ReadConfigFile(statusMessage, cnfFileName);
  ApplyLoadedConfig(result == 0);
}

void LoadPreviousConfig() {
  cnfIndex = cnfIndex <= 0 ? cnfCount - 1 : cnfIndex - 1;
  LoadConfigPage();
}

void LoadNextConfig() {
  cnfIndex = cnfIndex < cnfCount - 1 ? cnfIndex + 1 : 0;
  LoadConfigPage();
}

void SetCnfPathFromChoice(const char* chosenFile) {
  Settings& s = CurrentSettings();
  std::snprintf(s.CNF_Path, kPathSize, "%s", chosenFile);
  char* slash = std::strrchr(s.CNF_Path, '/');
  if (slash != nullptr) slash[1] = '\0';
  ApplyConfigLocation();
  // A valid path has just become KestrelDir, so equality selects string 10.
  const int verdict = std::strcmp(KestrelDir, s.CNF_Path) == 0 ? 10 : 11;
  std::snprintf(statusMessage, sizeof statusMessage, "%s %s = \"%s\"", UiString(verdict),
                UiString(12), s.CNF_Path);
}
