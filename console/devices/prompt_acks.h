// Acknowledgements without the stack's delay. The stack holds back the ACK of a lone
// received segment until its 250 ms fast timer; a peer in slow start (libslirp's sender
// begins with one segment in flight) then waits that long for every short upload, and
// the FTP server sees the end of an upload a quarter of a second late. After frames come
// in, the delayed acknowledgements are sent as soon as the stack has taken them.
#pragma once

// Called after a received frame was handed to the stack (from any thread): asks the
// stack's thread to send the acknowledgements it is holding back, once the frames
// queued so far are processed. Requests made while one is pending are folded into it.
void RequestPromptAcknowledgements();
