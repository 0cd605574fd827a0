// The FTP server through the user-space network on 127.0.0.1, with real clients.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ftp_fixture.h"

namespace {

struct HarborSlirpTest : FtpFixture {};

TEST_F(HarborSlirpTest, RootListsTheServedDevices) {
  std::string out;
  ASSERT_EQ(Curl("--list-only " + Url("/"), &out), 0) << out;
  EXPECT_EQ(out, "mc\nhdd\npfs\nmass\n");
}

// Clients that connect in one burst are each greeted or turned away at once: none is
// left waiting on a handshake the host dropped (a dropped handshake is retried only
// after a second, so the bound below tells the two apart).
TEST_F(HarborSlirpTest, EveryClientOfABurstIsAnsweredAtOnce) {
  constexpr int kClients = 12;
  constexpr int kBoundMs = 900;
  {
    // The link's first contact (address resolution on a fresh user-space network) is
    // not what this test measures.
    ControlConnection warmUp;
    Connect(warmUp, false);
    ASSERT_EQ(warmUp.Command("QUIT"), "221 Goodbye.");  // its slot is free once answered
  }
  std::vector<int> sockets;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  for (int i = 0; i < kClients; ++i) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    sockets.push_back(s);
  }
  std::vector<std::string> first(kClients);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  int answered = 0;
  while (answered < kClients && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> entries;
    for (int s : sockets) entries.push_back(pollfd{s, POLLIN, 0});
    if (poll(entries.data(), entries.size(), 50) <= 0) continue;
    for (int i = 0; i < kClients; ++i) {
      if (!(entries[i].revents & POLLIN) || first[i].find("\r\n") != std::string::npos) continue;
      char chunk[256];
      const ssize_t got = recv(sockets[i], chunk, sizeof chunk, 0);
      if (got > 0) first[i].append(chunk, static_cast<size_t>(got));
      if (first[i].find("\r\n") != std::string::npos) ++answered;
    }
  }
  int greeted = 0, turnedAway = 0;
  for (int i = 0; i < kClients; ++i) {
    greeted += first[i] == "220 harbor ready.\r\n";
    turnedAway += first[i] == "421 Service Unavailable.\r\n";
    close(sockets[i]);
  }
  EXPECT_EQ(greeted, 4);
  EXPECT_EQ(turnedAway, kClients - 4);
}

}  // namespace
