// Console result codes as the host's errno values a mounted folder answers with.
#pragma once

// The negative errno for a negative console code (-IO_ENOTEMPTY is -ENOTEMPTY, ...);
// codes without a meaning of their own (a driver's general failure) are -EIO.
int HostErrorOf(int consoleCode);
