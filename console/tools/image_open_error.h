// Why an image file given to a command-line tool could not be opened, in words.
#pragma once

// "missing", "a folder", "permission denied", ... for a negative console result code.
const char* ImageOpenReason(int code);
