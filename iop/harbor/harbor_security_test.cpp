// The FTP server against hostile clients: bounce requests, paths out of the tree,
// endless lines, floods of passive requests, bursts of connections, idle connections,
// uploads that fail half-way, and the login kept out of every log.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "console/iop/iop_console.h"
#include "tests/support/ftp_fixture.h"

namespace {

constexpr char kPassword[] = "Zq7-secret-word";

struct HarborSecurityTest : FtpFixture {
  void Configure(ConsoleSettings& s) override {
    s.ftpUser = "carol";
    s.ftpPassword = kPassword;
    s.ftpIdleTimeout = 2;
  }
};

TEST_F(HarborSecurityTest, ActiveModeGoesOnlyToTheControlConnectionsPeer) {
  ControlConnection control;
  Connect(control);
  // Behind the user-space network the peer is the network's gateway, which the client on
  // this PC knows as 127.0.0.1 (the address passive replies announce): both name it.
  EXPECT_EQ(control.Command("PORT 10,9,9,9,200,1"), "500 Illegal command.");
  EXPECT_EQ(control.Command("PORT 127,0,0,2,200,1"), "500 Illegal command.");
  EXPECT_EQ(control.Command("PORT 192,168,0,2,200,1"), "500 Illegal command.");
  EXPECT_EQ(control.Command("PORT 127,0,0,1,3,255"), "500 Illegal command.");  // below 1024
  EXPECT_EQ(control.Command("PORT 127,0,0,1,200,1"), "200 Command successful.");
  EXPECT_EQ(control.Command("PORT 192,168,0,1,200,1"), "200 Command successful.");
}

TEST_F(HarborSecurityTest, PathsStayInsideTheirDevice) {
  Write("mass/INSIDE.TXT", "inside");
  ControlConnection control;
  Connect(control);
  for (const char* path : {"/mass/0/../console.ini", "/mass/0/../../../../../../etc/hostname",
                           "/mass/0/../mass/INSIDE.TXT", "/host/0/../console.ini"})
    EXPECT_EQ(control.Command(std::string("SIZE ") + path), "550 Could not get filesize.") << path;
  // The driver does not open a folder above its own: there is nowhere to change to.
  ASSERT_EQ(control.Command("CWD /mass/0/../../.."), "550 Command failed.");
  ASSERT_EQ(control.Command("PWD"), "257 \"/\"");
  EXPECT_EQ(control.Command("SIZE console.ini"), "550 Could not get filesize.");
  EXPECT_EQ(control.Command("SIZE /mass/0/INSIDE.TXT"), "213 6");
}

TEST_F(HarborSecurityTest, AnEndlessLineEndsOnlyItsOwnConnection) {
  ControlConnection endless, other;
  Connect(endless);
  Connect(other);
  endless.SendRaw(std::string(100000, 'A'));
  EXPECT_EQ(endless.Line(), "<closed>");
  EXPECT_EQ(other.Command("NOOP"), "200 Command successful.");
}

TEST_F(HarborSecurityTest, AFloodOfPassiveRequestsLeaksNoPort) {
  ControlConnection control;
  Connect(control);
  constexpr int kRequests = 2000;
  std::string batch;
  for (int i = 0; i < 100; ++i) batch += "PASV\r\n";
  int answered = 0;
  for (int sent = 0; sent < kRequests; sent += 100) {
    control.SendRaw(batch);
    for (int i = 0; i < 100; ++i)
      answered += control.Line().rfind("227 Entering passive mode (127,0,0,1,", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(answered, kRequests);
  std::string out;
  EXPECT_EQ(Python("print(f.nlst('/'))\n", &out), 0) << out;
  EXPECT_EQ(out, "['mc', 'hdd', 'pfs', 'mass']\n");
}

// Passive ports are picked at random within the range, not in turn: of many requests in
// a row, the next port follows the last one in about a quarter of the cases (four
// ports), not in nearly all.
TEST_F(HarborSecurityTest, PassivePortsArePickedAtRandom) {
  ControlConnection control;
  Connect(control);
  constexpr int kRequests = 80;
  std::vector<int> ports;
  for (int i = 0; i < kRequests; ++i) {
    const std::string reply = control.Command("PASV");
    int a, b, c, d, high, low;
    ASSERT_EQ(std::sscanf(reply.c_str(), "227 Entering passive mode (%d,%d,%d,%d,%d,%d).", &a, &b,
                          &c, &d, &high, &low),
              6)
        << reply;
    ports.push_back(high * 256 + low);
  }
  const int first = settings.ftpPassiveFirst;
  const int count = settings.ftpPassiveLast - first + 1;
  int inTurn = 0;
  std::set<int> seen;
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_GE(ports[i], first);
    ASSERT_LT(ports[i], first + count);
    seen.insert(ports[i]);
    if (i > 0 && ports[i] == first + (ports[i - 1] - first + 1) % count) ++inTurn;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(count));
  EXPECT_LT(inTurn, kRequests / 2);
}

// Waits (bounded) until a new client is greeted.
void AwaitGreeting(ControlConnection& client, int port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    ASSERT_TRUE(client.Open(port));
    if (client.Line(1000) == "220 harbor ready.") return;
    usleep(100000);
  }
  FAIL() << "no client was served";
}

TEST_F(HarborSecurityTest, ABurstOfConnectionsLeavesTheServerUsable) {
  // The user-space network's own listener takes only a few connections a second; the
  // test through a tap device sends the large burst.
  for (int i = 0; i < 30; ++i) {
    ControlConnection c;
    ASSERT_TRUE(c.Open(port));
  }
  ControlConnection client;
  AwaitGreeting(client, port);
  EXPECT_EQ(client.Command("USER carol"), "331 Password required for user.");
  EXPECT_EQ(client.Command(std::string("PASS ") + kPassword), "230 User logged in.");
}

TEST_F(HarborSecurityTest, IdleConnectionsTimeOut) {
  // Four connections that never speak hold every slot until they time out.
  ControlConnection idle[4];
  for (ControlConnection& c : idle) AwaitGreeting(c, port);
  ControlConnection turnedAway;
  ASSERT_TRUE(turnedAway.Open(port));
  EXPECT_EQ(turnedAway.Line(), "421 Service Unavailable.");
  for (ControlConnection& c : idle) {
    EXPECT_EQ(c.Line(10000), "421 Timeout.");
    EXPECT_EQ(c.Line(), "<closed>");
  }
  ControlConnection client;
  AwaitGreeting(client, port);
  EXPECT_EQ(client.Command("USER anonymous"), "230 User logged in.");
}

TEST_F(HarborSecurityTest, AnUploadThatFillsTheCardEndsInAnError) {
  std::string out;
  ASSERT_EQ(Python("f.voidcmd('TYPE I')\n"
                   "conn = f.transfercmd('STOR /mc/0/BIG.BIN')\n"
                   "try:\n"
                   "    conn.sendall(bytes(12 * 1024 * 1024))\n"
                   "except OSError:\n"
                   "    pass\n"
                   "conn.close()\n"
                   "try:\n"
                   "    print(f.getresp())\n"
                   "except ftplib.Error as e:\n"
                   "    print(e)\n"
                   "print(f.sendcmd('NOOP'))\n",
                   &out),
            0)
      << out;
  EXPECT_EQ(out, "500 Local write failed.\n200 Command successful.\n");
}

// A client that resets its control connection while the server still answers the
// commands it sent in one burst.
TEST_F(HarborSecurityTest, AClientThatResetsItsConnectionLeavesTheServerRunning) {
  for (int round = 0; round < 3; ++round) {
    ControlConnection control;
    Connect(control);
    // A listing that waits for its data connection, then commands sent without
    // reading their replies.
    ASSERT_EQ(control.Command("PASV").rfind("227 ", 0), 0u);
    control.SendRaw("NLST\r\n");
    usleep(100000);
    std::string burst;
    for (int i = 0; i < 20; ++i) burst += "CWD /mass/0/../../..\r\nPWD\r\nRETR /\r\n";
    control.SendRaw(burst);
    // Unread replies and no linger: closing sends a reset.
    const linger abort{1, 0};
    setsockopt(control.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    control.Close();
    usleep(300000);
  }
  ControlConnection client;
  Connect(client);
  EXPECT_EQ(client.Command("NOOP"), "200 Command successful.");
  // Whether a write to a reset host socket happens above depends on timing; when it
  // does, the user-space network's send() must fail with EPIPE rather than raise a
  // signal that ends the process.
  struct sigaction pipe {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &pipe), 0);
  EXPECT_EQ(pipe.sa_handler, SIG_IGN);
}

TEST_F(HarborSecurityTest, TheLoginIsNeverPrinted) {
  ControlConnection control;
  Connect(control, false);
  EXPECT_EQ(control.Command("USER carol"), "331 Password required for user.");
  EXPECT_EQ(control.Command(std::string("PASS ") + kPassword), "230 User logged in.");
  for (const auto& start : IopModuleStartLog()) {
    EXPECT_EQ(start.argBlock.find(kPassword), std::string::npos) << start.name;
    for (const std::string& arg : start.argv) EXPECT_EQ(arg.find(kPassword), std::string::npos);
  }
  EXPECT_NE(IopConsoleText().find("harbor: listening to port 21"), std::string::npos);
  EXPECT_EQ(IopConsoleText().find(kPassword), std::string::npos);
}

}  // namespace

namespace {

struct HarborLoginTimeTest : FtpFixture {
  void Configure(ConsoleSettings& s) override {
    s.ftpLoginTimeout = 2;
    s.ftpIdleTimeout = 120;
  }
};

// A connection that does not log in keeps its slot only for the login time; one that
// logged in stays.
TEST_F(HarborLoginTimeTest, AConnectionThatDoesNotLogInIsClosed) {
  ControlConnection silent, loggedIn;
  Connect(silent, false);
  Connect(loggedIn);
  EXPECT_EQ(silent.Line(10000), "421 Timeout.");
  EXPECT_EQ(silent.Line(), "<closed>");
  EXPECT_EQ(loggedIn.Command("NOOP"), "200 Command successful.");
}

// Bytes that trickle in without a line end do not keep a connection: the line must
// arrive within the login time, although the idle time is far longer.
TEST_F(HarborLoginTimeTest, ALineThatNeverEndsIsClosed) {
  ControlConnection trickle;
  Connect(trickle);
  std::string reply;
  for (int i = 0; i < 40 && reply.empty(); ++i) {
    trickle.SendRaw("x");
    reply = trickle.Line(250);
  }
  EXPECT_EQ(reply, "421 Timeout.");
  EXPECT_EQ(trickle.Line(), "<closed>");
}

}  // namespace
