// New folders, by the means each device offers.
#pragma once

// Makes folder + name: 0, -17 when it exists already, or another negative code.
int MakeFolder(const char* folder, const char* name);
