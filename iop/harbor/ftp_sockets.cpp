// Small helpers over the stack's socket calls shared by the server's steps.
#include <cerrno>

extern "C" {
#include "lwip/sockets.h"
#include "lwip/sys.h"
}

#include "iop/harbor/ftp_server.h"

void SetNonBlocking(int socket) {
  const int flags = lwip_fcntl(socket, F_GETFL, 0);
  lwip_fcntl(socket, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK);
}

void CloseSocket(int* socket) {
  if (*socket >= 0) lwip_close(*socket);
  *socket = -1;
}

uint32_t NowMilliseconds() { return sys_now(); }

bool WouldBlock() { return errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR; }
