// The window's title: the program's name, then what the PC side of the model has to say
// that the console's picture cannot (where a PC client reaches the FTP server).
#pragma once

#include <string>

std::string WindowTitleFor(const std::string& ftpReach);
