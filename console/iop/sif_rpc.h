// The SIF RPC model: servers registered by IOP modules, and the EE client's calls to them.
// A call is handed to the server's thread, which runs the server function holding the
// IOP lock, one request at a time, while the EE caller waits without holding it.
#pragma once

// Ends every server (IOP reset): their loops return and calls to them fail.
void SifRpcReset();
// Number of servers registered since the last reset (tests).
int SifRpcServerCount();
