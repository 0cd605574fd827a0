// The module's start, its arguments, the listening socket and the server loop: one
// thread watches every socket of every client with one poll and advances each ready
// client by one step.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

extern "C" {
#include "lwip/def.h"
#include "lwip/sockets.h"
}

#include "iop/harbor/ftp_server.h"
#include "iop/harbor/harbor.h"
#include "iop/platform/iop_stdio.h"
#include "iop/platform/loadcore.h"
#include "iop/platform/thbase.h"

// The single server state. HarborStart resets it only after an earlier server thread has finished;
// from then on the new thread works on it alone.
FtpServer ftpServer;
// Shared by all clients, which works because one thread steps them one after another. Nothing may
// be expected to survive here until a client's next step, as another client's command overwrites
// it.
char ioBuffer[kChunkSize];

namespace {

constexpr int kDefaultIdleTimeoutSeconds = 300;
constexpr int kDefaultLoginTimeoutSeconds = 30;
// How long a poll waits at most, so that time-outs and a stop request are seen.
constexpr int kPollSliceMs = 200;
// One entry for the listening socket, then up to two for each client: control and data.
constexpr int kPollEntries = 1 + 2 * kMaxClients;

// HarborStop raises the first flag and the server thread answers by clearing the second once its
// sockets are closed.
std::atomic<bool> stopRequested{false};
std::atomic<bool> serverRunning{false};

// Keeps at most 31 characters and the NUL; a longer setting is cut. Taking the array by reference
// makes sizeof the full 32.
void CopySetting(char (&field)[32], const char* value) {
  std::snprintf(field, sizeof field, "%.31s", value);
}

// Accepts "first-last" with nothing after it, such as "2000-2010". Ports below 1024, a reversed
// range or one past 65535 are refused, and the outputs are written only on success.
bool ParseRange(const char* text, int* first, int* last) {
  char* end = nullptr;
  const long a = std::strtol(text, &end, 10);
  if (end == text || *end != '-') return false;
  const char* second = end + 1;
  const long b = std::strtol(second, &end, 10);
  if (end == second || *end != '\0' || a < 1024 || b < a || b > 65535) return false;
  *first = static_cast<int>(a);
  *last = static_cast<int>(b);
  return true;
}

bool ParseAddress(const char* text, uint8_t out[4]) {
  int parts[4];
  char tail;
  if (std::sscanf(text, "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
    return false;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] < 0 || parts[i] > 255) return false;
    out[i] = static_cast<uint8_t>(parts[i]);
  }
  return true;
}

// Starts at 1 because argv[0] is not an option. A repeated option overrides the earlier one, and
// false makes HarborStart give up.
bool ParseArguments(FtpServer* server, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    const bool takesValue = std::strcmp(option, "-port") == 0 || std::strcmp(option, "-user") == 0 ||
                            std::strcmp(option, "-pass") == 0 || std::strcmp(option, "-pasv") == 0 ||
                            std::strcmp(option, "-announce") == 0 ||
                            std::strcmp(option, "-timeout") == 0 ||
                            std::strcmp(option, "-logintimeout") == 0;
    if (std::strcmp(option, "-anonymous") == 0) {
      server->anonymousAllowed = 1;
      continue;
    }
    if (!takesValue) {
      iop_printf("harbor: unknown argument '%s'\n", option);
      return false;
    }
    if (i + 1 >= argc) return false;
    // The word after the option is consumed as its value whatever it looks like, even with a
    // leading dash.
    const char* value = argv[++i];
    if (std::strcmp(option, "-port") == 0) {
      server->port = std::atoi(value);
    } else if (std::strcmp(option, "-user") == 0) {
      CopySetting(server->userName, value);
    } else if (std::strcmp(option, "-pass") == 0) {
      CopySetting(server->password, value);
    } else if (std::strcmp(option, "-pasv") == 0) {
      if (!ParseRange(value, &server->passiveFirst, &server->passiveLast)) return false;
    } else if (std::strcmp(option, "-announce") == 0) {
      if (!ParseAddress(value, server->announcedAddress)) return false;
      server->announced = true;
    } else if (std::strcmp(option, "-timeout") == 0) {
      server->idleTimeoutSeconds = std::atoi(value);
      if (server->idleTimeoutSeconds <= 0) return false;
    } else {
      server->loginTimeoutSeconds = std::atoi(value);
      if (server->loginTimeoutSeconds <= 0) return false;
    }
  }
  return true;
}

int CreateListeningSocket(int port) {
  int socket = lwip_socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) {
    iop_printf("harbor: failed to create socket.\n");
    return -1;
  }
  const int on = 1;
  // Lets a restarted server bind its port again while old connections are still in TIME_WAIT.
  if (lwip_setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0) {
    CloseSocket(&socket);
    iop_printf("harbor: Could not change socket options.\n");
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = lwip_htonl(INADDR_ANY);
  address.sin_port = lwip_htons(static_cast<uint16_t>(port));
  if (lwip_bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
    CloseSocket(&socket);
    iop_printf("harbor: could not bind to port.\n");
    return -1;
  }
  if (lwip_listen(socket, 1) < 0) {
    CloseSocket(&socket);
    iop_printf("harbor: could not listen to port.\n");
    return -1;
  }
  // A connection can vanish between the poll and the accept; a blocking accept would then halt the
  // loop for every client.
  SetNonBlocking(socket);
  iop_printf("harbor: listening to port %d\n", port);
  return socket;
}

// RemoveClient moves the list head on, so the loop ends when the ring is empty.
void ShutDown(FtpServer* server) {
  while (server->clients != nullptr) RemoveClient(server->clients);
  CloseSocket(&server->listenSocket);
}

// Which data-socket event a client waits for.
short DataEvents(const FtpClient* client) {
  // Zero keeps the socket out of the poll. An active connection being made is watched for POLLOUT
  // whatever its direction, since that is how a finished connect shows.
  if (client->dataSocket < 0) return 0;
  if (client->dataState == kDataConnecting || client->direction == kDirectionSend) return POLLOUT;
  if (client->dataState == kDataPassive || client->direction == kDirectionReceive) return POLLIN;
  return 0;
}

struct PollPass {
  pollfd entries[kPollEntries];
  int count;
  int timeoutMs;
  int ready;
};

// Runs inside IopBlockingSection and works from the pass alone, without touching the server or its
// clients.
void WaitForSockets(void* context) {
  PollPass* pass = static_cast<PollPass*>(context);
  pass->ready = lwip_poll(pass->entries, pass->count, pass->timeoutMs);
}

// The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to 0x100
// it is 512 ms.
bool Elapsed(uint32_t since, uint32_t now, int seconds) {
  return now - since > static_cast<uint32_t>(seconds) * 1000u;
}

// A connection is dropped when it has been idle (no complete command, no data moved)
// for the idle time, when it has not logged in within the login time, or when a
// command line it began has not ended within the login time: bytes that trickle in
// never keep a slot.
bool TimedOut(const FtpServer* server, const FtpClient* client, uint32_t now) {
  if (Elapsed(client->lastActivity, now, server->idleTimeoutSeconds)) return true;
  if (client->loginState != kLoggedIn && Elapsed(client->connectedAt, now, server->loginTimeoutSeconds))
    return true;
  return client->bufferFill > 0 && Elapsed(client->lineStartedAt, now, server->loginTimeoutSeconds);
}

// Advances one client: receive, handle at most one held command, move data, check the time-outs.
// Each stage is skipped once closing is set, and removal waits until the end so that the client
// stays valid throughout the step.
void StepClient(FtpServer* server, FtpClient* client, const pollfd* control, const pollfd* data) {
  // Hang-ups and errors also go to the receive, whose result then sets closing.
  if (control != nullptr && (control->revents & (POLLIN | POLLHUP | POLLERR))) ReceiveCommands(client);
  if (!client->closing && HasHeldCommand(client)) HandleHeldCommand(client);
  // The command just handled may have closed the data socket or opened another, so an event polled
  // for a different descriptor is dropped.
  if (!client->closing && data != nullptr && client->dataSocket == data->fd && data->revents != 0) {
    if (data->events == POLLOUT) {
      if (client->dataState == kDataConnecting)
        FinishConnect(client);
      else
        SendStep(client);
    } else if (client->dataState == kDataPassive) {
      AcceptPassive(client);
    } else {
      ReceiveStep(client);
    }
  }
  // Checked after the work, so a command or data handled in this very pass already counts as
  // activity.
  if (!client->closing && TimedOut(server, client, NowMilliseconds())) {
    Reply(client, 421, "Timeout.");
    client->closing = true;
  }
  if (client->closing) RemoveClient(client);
}

// One round: collect the sockets, wait, accept at most one new client, then step each client that
// was in the list beforehand.
void RunPass(FtpServer* server) {
  PollPass pass{};
  FtpClient* order[kMaxClients];
  int controlIndex[kMaxClients];
  int dataIndex[kMaxClients];
  int clientCount = 0;
  pass.entries[pass.count++] = pollfd{server->listenSocket, POLLIN, 0};
  pass.timeoutMs = kPollSliceMs;
  if (server->clients != nullptr) {
    FtpClient* client = server->clients;
    do {
      // The order is copied because StepClient may unlink a client, which would break a walk along
      // next.
      order[clientCount] = client;
      controlIndex[clientCount] = pass.count;
      pass.entries[pass.count++] = pollfd{client->controlSocket, POLLIN, 0};
      dataIndex[clientCount] = -1;
      if (const short events = DataEvents(client)) {
        dataIndex[clientCount] = pass.count;
        pass.entries[pass.count++] = pollfd{client->dataSocket, events, 0};
      }
      // A complete command already held is handled without waiting for more bytes.
      if (HasHeldCommand(client)) pass.timeoutMs = 0;
      ++clientCount;
      client = client->next;
    } while (client != server->clients && clientCount < kMaxClients);
  }
  IopBlockingSection(WaitForSockets, &pass);
  // Only a failed poll skips the clients. When the poll merely runs out of time they are still
  // stepped, which is how time-outs get noticed.
  if (pass.ready < 0) return;
  if (pass.entries[0].revents & POLLIN) {
    const int socket = lwip_accept(server->listenSocket, nullptr, nullptr);
    // The new client is not in the copied order and is first polled in the next pass. It cannot
    // take a slot from that order either, as none has been released yet.
    if (socket >= 0) OpenClient(server, socket);
  }
  for (int i = 0; i < clientCount; ++i) {
    FtpClient* client = order[i];
    // A slot released since the copy was made has no owner, and its poll results no longer apply.
    if (client->owner == nullptr) continue;
    StepClient(server, client, &pass.entries[controlIndex[i]],
               dataIndex[i] < 0 ? nullptr : &pass.entries[dataIndex[i]]);
  }
}

void ServerLoop(void*) {
  FtpServer* server = &ftpServer;
  while (server->listenSocket != -1 && !stopRequested.load()) RunPass(server);
  // Must come before the flag is cleared: HarborStop returns on that flag, and HarborStart then
  // wipes the server.
  ShutDown(server);
  serverRunning.store(false);
}

}  // namespace

int HarborStart(int argc, char** argv) {
  iop_printf("harbor: starting\n");
  // Waits for the old thread to end, since the memset below would wipe state it is still using.
  if (serverRunning.load()) HarborStop();
  FtpServer* server = &ftpServer;
  std::memset(server, 0, sizeof *server);
  server->passiveRandom = std::random_device{}() | 1u;  // never 0: the generator stays there
  // The memset left 0, which could be a real descriptor; -1 stands for no socket and is also what
  // ServerLoop tests.
  server->listenSocket = -1;
  server->port = 21;
  server->idleTimeoutSeconds = kDefaultIdleTimeoutSeconds;
  server->loginTimeoutSeconds = kDefaultLoginTimeoutSeconds;
  // No built-in login: the user name and password come from the module's arguments
  // (the console's settings); without them only anonymous login can succeed.
  server->userName[0] = server->password[0] = '\0';
  if (!ParseArguments(server, argc, argv)) {
    iop_printf("harbor: could not parse arguments\n");
    ShutDown(server);
    return MODULE_NO_RESIDENT_END;
  }
  server->listenSocket = CreateListeningSocket(server->port);
  if (server->listenSocket < 0) {
    iop_printf("harbor: could not create server\n");
    ShutDown(server);
    return MODULE_NO_RESIDENT_END;
  }
  iop_thread_t thread{};
  thread.attr = 0x02000000;
  thread.thread = ServerLoop;
  thread.stacksize = 4096;
  thread.priority = 67;
  const int id = CreateThread(&thread);
  if (id <= 0) {
    iop_printf("harbor: CreateThread failed (%d)\n", id);
    ShutDown(server);
    return MODULE_NO_RESIDENT_END;
  }
  // Both flags are set before the thread starts. It may run at once and even finish; setting
  // serverRunning afterwards would undo its final clear and leave HarborStop waiting forever.
  stopRequested.store(false);
  serverRunning.store(true);
  const int started = StartThread(id, nullptr);
  if (started < 0) {
    serverRunning.store(false);
    iop_printf("harbor: StartThread failed (%d)\n", started);
    ShutDown(server);
    return MODULE_NO_RESIDENT_END;
  }
  // The module has to stay loaded, because the server thread runs its code.
  return MODULE_RESIDENT_END;
}

// Returns only when the server thread has closed everything, which can take a poll slice or
// longer. Called from the server thread itself it would never return.
void HarborStop() {
  if (!serverRunning.load()) return;
  stopRequested.store(true);
  // The server thread needs the IOP to close its files: wait with the IOP given up.
  while (serverRunning.load()) DelayThread(1000);
}

// Stays true during a stop until the sockets are closed.
bool HarborRunning() { return serverRunning.load(); }
