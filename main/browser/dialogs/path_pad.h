// The path pad: thirty favourite folder paths kept in the settings (PathPad[NN]).
#pragma once

// Shows the pad for the folder on screen; the chosen entry's text (possibly empty), or
// nullptr when the user left with Triangle.
const char* PathPadScreen(const char* currentPath);

// The folder an entry names, as the browser and the viewer hold folders: with a '/' at
// its end (an entry written by hand as "mass:/TITLES" becomes "mass:/TITLES/"). An empty
// entry stays empty (the device list); out holds a path (1025 bytes). An entry that has
// no room left for the '/' is taken as it is.
void PathPadFolder(const char* entry, char* out);
