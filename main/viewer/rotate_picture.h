// Quarter turns of a 24-bit picture (rows padded to 4 bytes).
#pragma once

#include <cstdint>

// A new picture (FreeImage it) turned a quarter turn clockwise (turn 1) or anticlockwise
// (turn 3): height wide and width high. Null for another turn or when memory is short.
uint8_t* RotatePicture(const uint8_t* rgb, int width, int height, int turn);
