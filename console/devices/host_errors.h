// Host errno values as the console's negative result codes.
#pragma once

int ConsoleErrorFromErrno(int hostErrno);
