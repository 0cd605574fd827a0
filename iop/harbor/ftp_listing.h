// The text form of directory listings: the long form of LIST and the names of NLST.
#pragma once

#include "iop/harbor/fs_view.h"

// Each writes one line ending in CR LF (cut to fit) and returns its length.
int FormatListLine(const FsEntry& entry, char* out, int outSize);
int FormatNameLine(const FsEntry& entry, char* out, int outSize);
