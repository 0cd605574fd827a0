// The disc-probe module: an RPC server that tells whether the disc in the drive carries
// the ESR patch's marker, the text "+NSR" at byte 37 of sector 14.
#pragma once

constexpr int kDiscProbeServerId = 0xE0E0E0;
constexpr int kDiscProbeCheck = 1;

int DiscProbeEntry(int argc, char** argv);

// Function 1: 1 when the disc carries the marker, 0 when it does not, -1 when the sector
// could not be read or no memory was free.
int DiscProbeCheckSector();
