// The loop that answers the kernel's requests for a mounted folder.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

// Answers requests until the folder is unmounted or a signal ends the session.
void ServeRequests(fuse* session);
