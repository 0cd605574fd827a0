#include "main/launch/command_screens.h"

bool CommandFileBrowser(char*) { return false; }
bool CommandChooseCnfFile(char*) { return false; }
void CommandHddManager() {}
void CommandTextEditor() {}
void CommandJpgViewer() {}
void CommandConfigure(char*, char*) {}
