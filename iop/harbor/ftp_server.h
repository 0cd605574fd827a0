// The FTP server's records and the steps its single thread runs: module-wide server
// state, the four client slots, replies, data connections and the transfer engine.
#pragma once

#include <cstdint>

#include "iop/harbor/fs_view.h"

constexpr int kMaxClients = 4;
constexpr int kCommandBufferSize = 512;
// Bytes a data step reads from a file or takes from a connection at a time: large enough
// that the per-call costs of the stack and the devices stay small beside the copying.
constexpr int kChunkSize = 64 * 1024;
constexpr int kSendBufferSize = kChunkSize;

enum LoginState { kLoginNone = 0, kLoginUserMatched = 1, kLoginUserUnknown = 2, kLoggedIn = 3 };
enum Direction { kDirectionNone = 0, kDirectionReceive = 1, kDirectionSend = 2 };
enum DataAction { kActionNone = 0, kActionList = 1, kActionNlst = 2, kActionRetr = 3,
                  kActionStor = 4, kActionAppe = 5 };
enum DataState { kDataIdle = 0, kDataPassive = 1, kDataConnecting = 2, kDataOpen = 3 };

// Reply texts by number.
enum ReplyText {
  kTextReady, kTextGoodbye, kTextLoggedIn, kTextPasswordRequired, kTextLoginIncorrect,
  kTextLoginFirst, kTextAlreadyAuthenticated, kTextPassive, kTextNoPassive, kTextSuccess,
  kTextFailed, kTextIllegal, kTextNoDirectory, kTextNotFound, kTextNoCreate, kTextNoSize,
  kTextNeedsParameters, kTextNotSupported, kTextNotUnderstood, kTextAscii, kTextBinary,
  kTextNoDataConnection, kTextTransferFailed, kTextWriteFailed, kTextReadFailed,
  kTextPrematureDisconnect, kTextBadRestart, kTextRestartSet, kTextPartitionBusy,
  kTextOwnPartitionInSlot, kReplyTextCount
};
struct ReplyTexts {
  const char* text[kReplyTextCount];
};
extern const ReplyTexts kReplyTexts;

struct FtpServer;

struct FtpClient {
  FtpServer* owner;  // null: the slot is free
  int controlSocket;
  int loginState;
  int failedLogins;
  int dataSocket;
  int chunkSize;
  int activeAddress[4];
  int activePort;
  int direction;
  int action;
  int dataState;
  long long bytesMoved;
  long long restartOffset;
  FtpClient* prev;
  FtpClient* next;
  int bufferFill;
  char commandBuffer[kCommandBufferSize];
  FsView view;
  const ReplyTexts* replies;
  // The control connection's peer: data connections go to it and come from it only.
  uint32_t peerAddress;
  uint32_t lastActivity;  // stack milliseconds of the last complete command or data moved
  uint32_t connectedAt;   // when the control connection was accepted
  uint32_t lineStartedAt; // when the first byte of the command line now held came
  bool closing;           // removed at the end of the current step
  char renameSource[kFsPathSize + 32];  // device path remembered by RNFR
  // The partition in the slot when RNFR named a file of it ("hdd:NAME"), else empty:
  // RNTO renames only within that partition.
  char renamePartition[kFsWorkingDirSize + 8];
  // Bytes of the current data step the connection has not taken yet.
  unsigned char pending[kSendBufferSize];
  int pendingOffset;
  int pendingLength;
};

struct FtpServer {
  int listenSocket;
  int port;
  int anonymousAllowed;
  char userName[32];
  char password[32];
  FtpClient* clients;  // head of the circular list, in order of acceptance
  FtpClient slots[kMaxClients];
  // Passive data ports: 0 and 0 let the stack choose; otherwise this range, in turn.
  int passiveFirst;
  int passiveLast;
  uint32_t passiveRandom;  // state of the generator that picks where a port search starts
  uint8_t announcedAddress[4];  // named in passive replies when announced is set
  bool announced;
  int idleTimeoutSeconds;
  int loginTimeoutSeconds;  // to log in, and for one command line to arrive
};

// Module-wide buffers, used within one step of the server thread.
extern FtpServer ftpServer;
extern char ioBuffer[kChunkSize];

// Clients and the control connection (ftp_control.cpp).
void OpenClient(FtpServer* server, int socket);
void RemoveClient(FtpClient* client);
void ReceiveCommands(FtpClient* client);
void Reply(FtpClient* client, int code, const char* text);
void ReplyText(FtpClient* client, int code, int textNumber);

// Commands (ftp_commands.cpp).
void HandleCommand(FtpClient* client, const char* line);

// Data connections (ftp_data.cpp).
void CloseDataConnection(FtpClient* client);
void HandlePort(FtpClient* client, const char* argument);
void HandlePassive(FtpClient* client, bool extended);
void SetUpDataConnection(FtpClient* client);
void AcceptPassive(FtpClient* client);
void FinishConnect(FtpClient* client);

// The transfer engine (ftp_transfer.cpp).
void StartTransfer(FtpClient* client);
void SendStep(FtpClient* client);
void ReceiveStep(FtpClient* client);
void FailTransfer(FtpClient* client, int textNumber);

// Socket helpers (ftp_sockets.cpp).
void SetNonBlocking(int socket);
void CloseSocket(int* socket);
uint32_t NowMilliseconds();
bool WouldBlock();

// Command lines held in the buffer (ftp_control.cpp): one is handled per step.
bool HasHeldCommand(const FtpClient* client);
void HandleHeldCommand(FtpClient* client);
