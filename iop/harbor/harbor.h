// The FTP server module: serves the console's storage devices to FTP clients over the
// TCP/IP stack, from one server thread.
#pragma once

// Module entry (module table name "harbor"). Arguments: "-port N", "-anonymous",
// "-user NAME", "-pass WORD" (no named login without them), and for a server behind a port forward "-pasv FIRST-LAST"
// (the passive data ports), "-announce A.B.C.D" (the address passive replies name) and
// "-timeout SECONDS" (how long an idle control connection is kept), "-logintimeout
// SECONDS" (how long a connection may take to log in, and a command line to arrive).
int HarborStart(int argc, char** argv);
// Ends the server thread and closes every socket and open file (an IOP reset does it).
void HarborStop();
// True while the server thread runs.
bool HarborRunning();
