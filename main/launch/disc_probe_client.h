// The EE client of the discprobe module's RPC server.
#pragma once

// Binds to server 0xE0E0E0: 1 when bound (for the rest of the run), -1 when the bind
// failed or the server did not appear; the next check then tries again.
int BindDiscProbe();
// 1 when the disc carries the ESR marker, 0 when it does not, -1 when the sector could
// not be read, the server cannot be reached or the call fails.
int CheckEsrDisc();
// Forgets the binding (tests).
void ResetDiscProbeClient();
