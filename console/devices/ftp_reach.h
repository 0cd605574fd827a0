// Where a PC client reaches the console's FTP server. Under the user-space network the
// console's own address (the one IPCONFIG.DAT gives and the network command shows) is
// not reachable from the PC: clients use 127.0.0.1 and the forwarded port, and when
// another program holds that port the server cannot be reached at all. The model says
// so once on the terminal and keeps the text for the window's title.
#pragma once

#include <string>
#include <vector>

#include "console/console_model.h"

// The one-line text for a user-space link with the given settings, started or not, and
// the host ports it could not forward.
std::string FtpReachText(const ConsoleSettings& settings, bool linked, const std::vector<int>& failedPorts);

// Records the text for the link just started and prints it on the terminal.
void NoteFtpReach(const ConsoleSettings& settings, bool linked, const std::vector<int>& failedPorts);
// The recorded text ("" before the network services start); ForgetFtpReach clears it.
std::string CurrentFtpReach();
void ForgetFtpReach();
