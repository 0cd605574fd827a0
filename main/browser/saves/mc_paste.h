// The attribute file "PS2_MC_Backup_Attributes.BUP.bin" of mcPaste: a folder copied off a
// memory card keeps the card records of the folder and its files in it (64 bytes each,
// the folder's first); copying such a folder back into a card restores them.
#pragma once

#include "main/browser/listing/file_entry.h"
#include "main/browser/fileops/paste_job.h"

// From a card: makes the attribute file inside destinationFolder (a path without the
// trailing "/") and writes the folder's record; depth's state becomes "attribute file
// being written". When it cannot be made or written, the folder is copied without one.
void StartAttributeFile(PasteJob& job, int depth, const char* destinationFolder, const EntryStat& folder);
// Appends a copied file's record to the attribute file of parentDepth. 0 or -1.
int AppendAttributeRecord(PasteJob& job, int parentDepth, const EntryStat& file);

// Into a card: opens the attribute file inside sourceFolder (no trailing "/"); when its
// first record can be read it replaces *folder and depth's state becomes "attribute file
// being read".
void OpenAttributeFile(PasteJob& job, int depth, const char* sourceFolder, EntryStat* folder);
// Gives every remaining record to the entry it names inside destinationFolder, then
// closes the file. Records whose names are not plain names are passed over.
void ApplyAttributeFile(PasteJob& job, int depth, const char* destinationFolder);

// Closes the open archive or attribute file of depth, if any.
void CloseLevel(PasteJob& job, int depth);
