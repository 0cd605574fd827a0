// Data connections: PORT (active, to the control connection's peer only), PASV and EPSV
// (passive, on the configured port range), setting a connection up for a data command,
// and closing it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include "lwip/def.h"
#include "lwip/sockets.h"
}

#include "iop/harbor/ftp_server.h"

namespace {

// Each value must be 0 to 255. The result is in network byte order, ready for sin_addr and for
// comparison with peerAddress.
uint32_t AddressOf(const int bytes[4]) {
  const uint32_t host = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                        static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
  return lwip_htonl(host);
}

// Reads up to six decimal fields separated by commas; the count read.
int ReadPortFields(const char* text, int fields[6]) {
  int count = 0;
  const char* at = text;
  while (count < 6) {
    char* end = nullptr;
    const long value = std::strtol(at, &end, 10);
    if (end == at) break;
    // A value out of range is stored as -1 and still counted, leaving the refusal to HandlePort.
    fields[count++] = static_cast<int>(value < 0 || value > 65535 ? -1 : value);
    if (*end != ',') break;
    at = end + 1;
  }
  return count;
}

// True when another client's passive listener holds the port.
bool PortTakenByOther(const FtpClient* client, int port) {
  for (const FtpClient& other : client->owner->slots) {
    // The client itself is skipped; HandlePassive has already closed its previous listener.
    if (&other == client || other.owner == nullptr || other.dataState != kDataPassive) continue;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The port is not kept in the client, so it is asked of the listening socket.
    if (lwip_getsockname(other.dataSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        lwip_ntohs(address.sin_port) == port)
      return true;
  }
  return false;
}

// Binds and listens on the local address at the given port; the socket or -1.
int ListenAt(uint32_t localAddress, int port) {
  // Port 0 lets the stack choose a free port.
  int socket = lwip_socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return -1;
  const int on = 1;
  // Ports of the fixed range are reused within the stack's TIME_WAIT.
  if (port != 0) lwip_setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = localAddress;
  address.sin_port = lwip_htons(static_cast<uint16_t>(port));
  if (lwip_bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
      lwip_listen(socket, 1) < 0) {
    CloseSocket(&socket);
    return -1;
  }
  // An accept on this socket then returns at once when no connection is waiting.
  SetNonBlocking(socket);
  return socket;
}

// A xorshift step: cheap, and enough that the next port is not simply the one after the
// last (the seed comes from the host's random source).
uint32_t NextRandom(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return *state = x;
}

int OpenPassiveSocket(FtpClient* client, uint32_t localAddress) {
  FtpServer* server = client->owner;
  if (server->passiveFirst <= 0) return ListenAt(localAddress, 0);
  // The search starts at a random port of the range: another program cannot just count
  // on the port after the last one.
  const int count = server->passiveLast - server->passiveFirst + 1;
  const int start = static_cast<int>(NextRandom(&server->passiveRandom) % static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    const int port = server->passiveFirst + (start + i) % count;
    if (PortTakenByOther(client, port)) continue;
    const int socket = ListenAt(localAddress, port);
    if (socket >= 0) return socket;
  }
  return -1;
}

void ConnectActive(FtpClient* client) {
  // Only the socket is closed here. CloseDataConnection would also close the file the data command
  // has just opened and erase the address to connect to.
  CloseSocket(&client->dataSocket);
  client->dataSocket = lwip_socket(AF_INET, SOCK_STREAM, 0);
  if (client->dataSocket < 0) {
    FailTransfer(client, kTextTransferFailed);
    return;
  }
  SetNonBlocking(client->dataSocket);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = AddressOf(client->activeAddress);
  address.sin_port = lwip_htons(static_cast<uint16_t>(client->activePort));
  // The socket does not block, so a connection usually stays in progress; FinishConnect later
  // learns how it ended.
  if (lwip_connect(client->dataSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    client->dataState = kDataOpen;
    StartTransfer(client);
  } else if (errno == EINPROGRESS) {
    client->dataState = kDataConnecting;
  } else {
    FailTransfer(client, kTextTransferFailed);
  }
}

}  // namespace

// Returns the data side to idle and also closes the view's file or directory. It must therefore
// not be called between opening a file and transferring it.
void CloseDataConnection(FtpClient* client) {
  FsClose(&client->view);
  CloseSocket(&client->dataSocket);
  std::memset(client->activeAddress, 0, sizeof client->activeAddress);
  client->activePort = -1;
  client->direction = kDirectionNone;
  client->dataState = kDataIdle;
  client->action = kActionNone;
  client->pendingOffset = client->pendingLength = 0;
}

void HandlePort(FtpClient* client, const char* argument) {
  int fields[6] = {};
  if (ReadPortFields(argument, fields) < 6) {
    ReplyText(client, 501, kTextIllegal);
    return;
  }
  for (int i = 0; i < 6; ++i)
    if (fields[i] < 0 || fields[i] > 255) {
      ReplyText(client, 501, kTextIllegal);
      return;
    }
  const int port = fields[4] * 256 + fields[5];
  // Data goes only to the client that asked for it: an address other than the control
  // connection's peer would let a client aim the server at a third host. Behind a port
  // forward the client names its own address as it sees it (the announced one, 127.0.0.1)
  // while the server sees the forward's gateway: that is the same peer.
  const FtpServer* server = client->owner;
  const bool ownAddress = AddressOf(fields) == client->peerAddress;
  const int announced[4] = {server->announcedAddress[0], server->announcedAddress[1],
                            server->announcedAddress[2], server->announcedAddress[3]};
  const bool forwardedOwnAddress = server->announced && AddressOf(fields) == AddressOf(announced);
  if (port < 1024 || !(ownAddress || forwardedOwnAddress)) {
    ReplyText(client, 500, kTextIllegal);
    return;
  }
  const uint32_t peer = lwip_ntohl(client->peerAddress);
  const int peerBytes[4] = {static_cast<int>(peer >> 24), static_cast<int>(peer >> 16 & 0xFF),
                            static_cast<int>(peer >> 8 & 0xFF), static_cast<int>(peer & 0xFF)};
  std::memcpy(client->activeAddress, peerBytes, sizeof client->activeAddress);
  client->activePort = port;
  ReplyText(client, 200, kTextSuccess);
}

void HandlePassive(FtpClient* client, bool extended) {
  // Drops any earlier listener and PORT address; a remembered active port would otherwise win in
  // SetUpDataConnection.
  CloseDataConnection(client);
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // Listens on the local address that the control connection uses, which the client is known to
  // reach.
  const int socket = lwip_getsockname(client->controlSocket, reinterpret_cast<sockaddr*>(&local),
                                      &length) == 0
                         ? OpenPassiveSocket(client, local.sin_addr.s_addr)
                         : -1;
  sockaddr_in bound{};
  length = sizeof bound;
  if (socket < 0 || lwip_getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) < 0) {
    int unused = socket;
    CloseSocket(&unused);
    ReplyText(client, 500, kTextNoPassive);
    return;
  }
  client->dataSocket = socket;
  client->dataState = kDataPassive;
  // Read back from the socket, because the stack picks the port when no range is configured.
  const int port = lwip_ntohs(bound.sin_port);
  const uint32_t address = lwip_ntohl(local.sin_addr.s_addr);
  uint8_t shown[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                      static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  // Changes only the address written in the reply; the listener stays bound to the local one.
  if (client->owner->announced) std::memcpy(shown, client->owner->announcedAddress, 4);
  char text[96];
  if (extended) {
    // The extended reply carries the port alone, and the client uses the address of its control
    // connection.
    std::snprintf(text, sizeof text, "%s (|||%d|)", client->replies->text[kTextPassive], port);
    Reply(client, 229, text);
  } else {
    // The port is sent as two bytes: 5001 becomes 19,137, as 19 * 256 + 137 = 5001.
    std::snprintf(text, sizeof text, "%s (%d,%d,%d,%d,%d,%d).", client->replies->text[kTextPassive],
                  shown[0], shown[1], shown[2], shown[3], port >> 8, port & 0xFF);
    Reply(client, 227, text);
  }
}

// An open connection is used first, then a PORT address, then a passive listener. With none of
// them the command fails.
void SetUpDataConnection(FtpClient* client) {
  if (client->dataState == kDataOpen) {
    StartTransfer(client);
  } else if (client->activePort >= 0) {
    ConnectActive(client);
  } else if (client->dataState != kDataPassive) {
    FailTransfer(client, kTextNoDataConnection);
  }
  // Passive: the server loop accepts the client's connection and starts the transfer.
}

void AcceptPassive(FtpClient* client) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int socket = lwip_accept(client->dataSocket, reinterpret_cast<sockaddr*>(&peer), &length);
  // The listener stays open after a failed accept or a foreign peer, so the client can still
  // connect.
  if (socket < 0) return;
  // Only the client's own host may take its data connection.
  if (peer.sin_addr.s_addr != client->peerAddress) {
    lwip_close(socket);
    return;
  }
  SetNonBlocking(socket);
  // The listener is closed once the right peer has connected, and the accepted socket takes its
  // place.
  CloseSocket(&client->dataSocket);
  client->dataSocket = socket;
  StartTransfer(client);
}

void FinishConnect(FtpClient* client) {
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the outcome of the connect begun in ConnectActive; zero means that it
  // succeeded.
  if (lwip_getsockopt(client->dataSocket, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0) {
    FailTransfer(client, kTextTransferFailed);
    return;
  }
  StartTransfer(client);
}
