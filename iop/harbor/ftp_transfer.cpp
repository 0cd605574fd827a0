// The transfer engine: one step per ready data socket. A send step hands the connection
// one chunk of a file or one listing line (keeping what it did not take for the next
// step); a receive step writes one chunk to the open file.
#include <cstring>

extern "C" {
#include "lwip/sockets.h"
}

#include "iop/harbor/ftp_listing.h"
#include "iop/harbor/ftp_server.h"

namespace {

// Pieces (file chunks or listing lines) a step moves at most while its socket keeps up.
constexpr int kPiecesPerStep = 4;

bool ActionSends(int action) {
  return action == kActionList || action == kActionNlst || action == kActionRetr;
}
bool ActionReceives(int action) { return action == kActionStor || action == kActionAppe; }

void FinishTransfer(FtpClient* client) {
  // A file written to is closed before 226: a device that fails to store what it
  // buffered reports it here.
  if (ActionReceives(client->action) && FsCloseFile(&client->view) < 0) {
    FailTransfer(client, kTextWriteFailed);
    return;
  }
  if (client->action != kActionNone) ReplyText(client, 226, kTextSuccess);
  CloseDataConnection(client);
}

// Fills the pending buffer with the next piece to send; false when nothing is left.
bool NextPiece(FtpClient* client, int* failText) {
  client->pendingOffset = 0;
  client->pendingLength = 0;
  if (client->action == kActionRetr) {
    const int got = FsRead(&client->view, client->pending, client->chunkSize);
    if (got < 0) *failText = kTextReadFailed;
    if (got <= 0) return false;
    client->pendingLength = got;
    return true;
  }
  FsEntry entry;
  if (FsNextEntry(&client->view, &entry) < 0) return false;
  client->pendingLength =
      client->action == kActionNlst
          ? FormatNameLine(entry, reinterpret_cast<char*>(client->pending), kSendBufferSize)
          : FormatListLine(entry, reinterpret_cast<char*>(client->pending), kSendBufferSize);
  return true;
}

}  // namespace

void StartTransfer(FtpClient* client) {
  if (client->action == kActionList || client->action == kActionNlst) {
    client->direction = kDirectionSend;
    ReplyText(client, 150, kTextAscii);
  } else if (client->action == kActionRetr) {
    client->direction = kDirectionSend;
    ReplyText(client, 150, kTextBinary);
  } else if (ActionReceives(client->action)) {
    client->direction = kDirectionReceive;
    ReplyText(client, 150, kTextBinary);
  } else {
    client->direction = kDirectionNone;
  }
  client->dataState = kDataOpen;
  client->chunkSize = kChunkSize;
  client->bytesMoved = 0;
  client->pendingOffset = client->pendingLength = 0;
}

void FailTransfer(FtpClient* client, int textNumber) {
  client->action = kActionNone;
  ReplyText(client, 500, textNumber);
  CloseDataConnection(client);
}

void SendStep(FtpClient* client) {
  if (!ActionSends(client->action)) {
    FailTransfer(client, kTextTransferFailed);
    return;
  }
  // While the connection takes whole pieces, a step hands it several: one poll of all
  // sockets per piece would cost more than moving the bytes. The bound keeps the other
  // clients served between steps.
  for (int piece = 0; piece < kPiecesPerStep; ++piece) {
    if (client->pendingLength == 0) {
      int failText = -1;
      if (!NextPiece(client, &failText)) {
        if (failText >= 0)
          FailTransfer(client, failText);
        else
          FinishTransfer(client);
        return;
      }
    }
    const int sent = lwip_send(client->dataSocket, client->pending + client->pendingOffset,
                               client->pendingLength - client->pendingOffset, MSG_DONTWAIT);
    if (sent < 0 && WouldBlock()) return;
    if (sent <= 0) {
      FailTransfer(client, kTextPrematureDisconnect);
      return;
    }
    client->pendingOffset += sent;
    client->bytesMoved += sent;
    client->lastActivity = NowMilliseconds();
    if (client->pendingOffset < client->pendingLength) return;  // the connection is full
    client->pendingOffset = client->pendingLength = 0;
  }
}

void ReceiveStep(FtpClient* client) {
  if (!ActionReceives(client->action)) {
    FailTransfer(client, kTextTransferFailed);
    return;
  }
  for (int piece = 0; piece < kPiecesPerStep; ++piece) {
    const int got = lwip_recv(client->dataSocket, ioBuffer, client->chunkSize, MSG_DONTWAIT);
    if (got < 0 && WouldBlock()) return;
    if (got == 0) {
      FinishTransfer(client);
      return;
    }
    if (got < 0) {
      // A reset connection is an aborted upload, not its end.
      FailTransfer(client, kTextPrematureDisconnect);
      return;
    }
    client->lastActivity = NowMilliseconds();
    // A device may take part of a chunk; what it does not take is offered again, and a
    // write that takes nothing (a full card, a disk error) fails the transfer.
    for (int written = 0; written < got;) {
      const int put = FsWrite(&client->view, ioBuffer + written, got - written);
      if (put <= 0) {
        FailTransfer(client, kTextWriteFailed);
        return;
      }
      written += put;
      client->bytesMoved += put;
    }
  }
}
