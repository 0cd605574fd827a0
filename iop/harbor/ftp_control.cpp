// The control connection: opening and removing clients, receiving command lines and
// sending one-line replies.
#include <cstdio>
#include <cstring>

extern "C" {
#include "lwip/sockets.h"
}

#include "iop/harbor/ftp_server.h"

namespace {

// The clients form a circular doubly linked list, so the tail is simply the head's prev and a new
// client joins the end without a walk. A lone client links to itself, which is the case Unlink
// tests for.
void Append(FtpServer* server, FtpClient* client) {
  if (server->clients == nullptr) {
    client->prev = client->next = client;
    server->clients = client;
    return;
  }
  FtpClient* tail = server->clients->prev;
  client->prev = tail;
  client->next = server->clients;
  tail->next = client;
  server->clients->prev = client;
}

// Needs the owner still set, since the list head is reached through it. When the head itself
// leaves, its successor becomes the head.
void Unlink(FtpClient* client) {
  FtpServer* server = client->owner;
  if (client->next == client) {
    server->clients = nullptr;
  } else {
    client->prev->next = client->next;
    client->next->prev = client->prev;
    if (server->clients == client) server->clients = client->next;
  }
  client->prev = client->next = nullptr;
}

// Where the first complete line ends: the LF, or -1 when none is held yet.
int LineEnd(const FtpClient* client) {
  const void* lf = std::memchr(client->commandBuffer, '\n', client->bufferFill);
  return lf == nullptr ? -1 : static_cast<int>(static_cast<const char*>(lf) - client->commandBuffer);
}

}  // namespace

// Takes over the socket in every case: it ends up in a slot or is closed here. A slot is free
// exactly when its owner is null.
void OpenClient(FtpServer* server, int socket) {
  FtpClient* client = nullptr;
  for (FtpClient& slot : server->slots)
    if (slot.owner == nullptr) {
      client = &slot;
      break;
    }
  if (client == nullptr) {
    static const char kBusy[] = "421 Service Unavailable.\r\n";
    lwip_send(socket, kBusy, sizeof kBusy - 1, MSG_DONTWAIT);
    lwip_close(socket);
    return;
  }
  // The slot may still hold a former client's state. Zero would pass for a descriptor or a port in
  // the later sign tests, so the data socket and active port are set to -1 below.
  std::memset(client, 0, sizeof *client);
  SetNonBlocking(socket);
  client->owner = server;
  client->controlSocket = socket;
  client->dataSocket = -1;
  client->activePort = -1;
  client->replies = &kReplyTexts;
  client->lastActivity = client->connectedAt = NowMilliseconds();
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (lwip_getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
    client->peerAddress = peer.sin_addr.s_addr;
  FsInit(&client->view);
  // The client is linked before the greeting goes out: a failed send only sets closing, and the
  // server loop removes just those clients it finds in the list.
  Append(server, client);
  ReplyText(client, 220, kTextReady);
}

void RemoveClient(FtpClient* client) {
  if (client->owner == nullptr) return;
  Unlink(client);
  CloseDataConnection(client);
  FsClose(&client->view);
  CloseSocket(&client->controlSocket);
  // Cleared last, because Unlink reads the owner and a null one offers the slot to OpenClient. It
  // also turns a second RemoveClient into a no-op.
  client->owner = nullptr;
}

void Reply(FtpClient* client, int code, const char* text) {
  char line[kFsPathSize + 64];
  const int length = std::snprintf(line, sizeof line, "%d %s\r\n", code, text);
  // snprintf returns the length the whole line would have needed, so the size is limited to the
  // bytes really in the buffer.
  const int size = length < static_cast<int>(sizeof line) ? length : static_cast<int>(sizeof line) - 1;
  // A client that does not take its replies is dropped rather than waited for.
  if (lwip_send(client->controlSocket, line, size, MSG_DONTWAIT) != size) client->closing = true;
}

void ReplyText(FtpClient* client, int code, int textNumber) {
  Reply(client, code, client->replies->text[textNumber]);
}

void ReceiveCommands(FtpClient* client) {
  // One byte is kept back for the terminating NUL.
  const int room = kCommandBufferSize - 1 - client->bufferFill;
  if (room <= 0) {
    // A line longer than the buffer ends the connection.
    client->closing = true;
    return;
  }
  const int got = lwip_recv(client->controlSocket, client->commandBuffer + client->bufferFill, room,
                            MSG_DONTWAIT);
  if (got < 0 && WouldBlock()) return;
  // Zero means the peer has ended the connection; a negative result here is a real error, as
  // would-block has already returned.
  if (got <= 0) {
    client->closing = true;
    return;
  }
  // Only the first byte of a line starts its clock. Later bytes leave it alone, so TimedOut can
  // end a line that trickles in.
  if (client->bufferFill == 0) client->lineStartedAt = NowMilliseconds();
  client->bufferFill += got;
  client->commandBuffer[client->bufferFill] = '\0';
}

bool HasHeldCommand(const FtpClient* client) { return LineEnd(client) >= 0; }

void HandleHeldCommand(FtpClient* client) {
  const int lf = LineEnd(client);
  if (lf < 0) return;
  // The command ends at the first CR before the LF, or at the LF itself. For "NOOP\r\n" lf is 5,
  // end is 4 and consumed is 6.
  const void* cr = std::memchr(client->commandBuffer, '\r', lf);
  const int end = cr == nullptr ? lf : static_cast<int>(static_cast<const char*>(cr) - client->commandBuffer);
  std::memcpy(ioBuffer, client->commandBuffer, end);
  ioBuffer[end] = '\0';
  const int consumed = lf + 1;
  // The line is taken out before HandleCommand runs, so commands sent together stay queued and are
  // handled one per pass.
  std::memmove(client->commandBuffer, client->commandBuffer + consumed,
               client->bufferFill - consumed);
  client->bufferFill -= consumed;
  client->commandBuffer[client->bufferFill] = '\0';
  // Bytes already held after this line begin the next one now.
  client->lastActivity = client->lineStartedAt = NowMilliseconds();
  HandleCommand(client, ioBuffer);
}
