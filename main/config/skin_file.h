// Skin configuration files: the look of the system (the GUI block of the configuration
// file) saved under a name of the user's choice and loaded again.
#pragma once

// Writes the GUI block to path: the bytes written, -1 when the file cannot be opened
// for writing, -2 when the write came up short (the previous content is put back).
int WriteSkinFile(const char* path);
// Applies the GUI entries of the file at path (other entries are ignored), then the
// screen settings and the skin picture: 0, or -1 when the file cannot be read.
int ReadSkinFile(const char* path);
// "Save Skin CNF": a place picked with the browser, a name typed, the file written; the
// result on the message line.
void SaveSkinDialog();
// "Load Skin CNF": a file picked with the browser and read; the result on the message line.
void LoadSkinDialog();
