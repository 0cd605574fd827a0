// The partition size picker: a value in MB from a minimum up to 131072 (128 GB) in steps
// of 128 MB, 1 GB and 10 GB.
#pragma once

#include <cstdint>

constexpr int kLargestPartitionMb = 131072;

// The value after one newly pressed button (Right/Left, R1/L1, R2/L2); other buttons
// leave it.
int StepPartitionSize(int value, uint32_t buttons, int minimum);
// Runs the picker over the manager's screen: the chosen size, or -1.
int PickPartitionSize(int minimum);
