// Entry points of the screens that built-in commands open and whose screens are built
// elsewhere: the file browser (as file manager and as configuration-file chooser), the
// hard-disk manager, the text editor, the picture viewer and the settings menu.
#pragma once

// The file manager (BrowseForPath in mode 0), opened at its device list. true when the
// user chose a program to start; chosenPath (1025 bytes) then holds it.
bool CommandFileBrowser(char* chosenPath);
// The chooser of a configuration file (BrowseForPath in mode 7), starting at and
// returning into path (1025 bytes); true when a file was chosen.
bool CommandChooseCnfFile(char* path);
void CommandHddManager();
void CommandTextEditor();
void CommandJpgViewer();
// The settings menu, working on the current settings; message and fileName as the
// configuration file's reader and writer take them.
void CommandConfigure(char* message, char* fileName);
