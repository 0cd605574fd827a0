// Login and the replies of the command set, spoken by hand over the user-space network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iop/harbor/harbor.h"
#include "tests/support/ftp_fixture.h"

namespace {

// Drives the server over its control connection and compares whole reply lines, code and text,
// with what is expected. Configure supplies the named login that the tests use. Connect opens a
// session, logged in unless its second argument is false, and Exchanges plays a list of commands
// through it. Login state, working folder and restart marker belong to the session, so each list
// is one conversation whose entries depend on those before them. One test replaces the running
// server with one started from its own arguments.
struct HarborCommandsTest : FtpFixture {
  void Configure(ConsoleSettings& s) override {
    s.ftpUser = "alice";
    s.ftpPassword = "s3cret-word";
  }
};

struct Exchange {
  const char* command;
  const char* reply;  // "" when no reply may come
};

// Mismatches are reported with EXPECT, so the rest of the list still runs; since the session's
// state carries on, one wrong reply can make later entries fail too, and the first failure is the
// one to look at.
void Exchanges(ControlConnection& control, const std::vector<Exchange>& exchanges) {
  // An entry with an empty reply passes 300 instead of 5000, because silence can only be confirmed
  // by letting the wait run out.
  for (const Exchange& e : exchanges)
    EXPECT_EQ(control.Command(e.command, e.reply[0] == '\0' ? 300 : 5000), e.reply) << e.command;
}

// An unknown user name gets the same 331 as the real one and is refused only at PASS, so the
// replies don't tell which names exist. The two counted refusals here stay below the four that
// close a connection.
TEST_F(HarborCommandsTest, LoginStates) {
  ControlConnection control;
  Connect(control, false);
  Exchanges(control, {
                   {"SYST", "530 Login with USER first."},  // only login commands before login
                   {"FEAT", "530 Login with USER first."},
                   {"NOOP", "200 Command successful."},
                   {"PASS x", "503 Login with USER first."},
                   {"USER", "500 Requires parameters."},
                   {"USER bob", "331 Password required for user."},
                   {"PASS s3cret-word", "530 Login incorrect."},
                   {"USER alice", "331 Password required for user."},
                   {"PASS", "530 Login incorrect."},  // not counted
                   {"PASS S3CRET-WORD", "530 Login incorrect."},
                   {"USER alice", "331 Password required for user."},
                   {"PASS s3cret-word", "230 User logged in."},
                   {"PASS s3cret-word", "503 Already authenticated."},
                   {"USER alice", "503 Already authenticated."},
                   {"SYST", "215 UNIX Type: L8"},
                   {"QUIT", "221 Goodbye."},
               });
  // QUIT is answered first and the connection closed after it, so the close is read separately.
  EXPECT_EQ(control.Line(), "<closed>");

  Connect(control);  // anonymous login is allowed: the program starts the server so
  EXPECT_EQ(control.Command("PASS anything"), "503 Already authenticated.");
}

// Started without "-anonymous", the server takes only the configured login.
TEST_F(HarborCommandsTest, AnonymousLoginNeedsTheOption) {
  // The fixture's server accepts anonymous logins, so it has to end before one without that option
  // can start.
  HarborStop();
  const std::string range = std::to_string(settings.ftpPassiveFirst) + "-" +
                            std::to_string(settings.ftpPassiveLast);
  std::vector<std::string> texts = {"harbor", "-user", "alice", "-pass", "s3cret-word",
                                    "-pasv", range, "-announce", "127.0.0.1"};
  // These pointers lead into the strings of texts, which must therefore not grow or change while
  // argv is in use.
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  ASSERT_EQ(HarborStart(static_cast<int>(argv.size()), argv.data()), 0);
  ControlConnection control;
  Connect(control, false);
  Exchanges(control, {
                   {"USER anonymous", "331 Password required for user."},
                   {"PASS guest@", "530 Login incorrect."},
                   {"SYST", "530 Login with USER first."},
                   {"USER alice", "331 Password required for user."},
                   {"PASS s3cret-word", "230 User logged in."},
               });
}

// The loop uses up three refusals, after each of which USER is still answered. The fourth is also
// answered with 530, and only then does the connection close.
TEST_F(HarborCommandsTest, FourthRefusedPasswordClosesTheConnection) {
  ControlConnection control;
  Connect(control, false);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(control.Command("USER alice"), "331 Password required for user.");
    ASSERT_EQ(control.Command("PASS wrong"), "530 Login incorrect.");
  }
  ASSERT_EQ(control.Command("USER alice"), "331 Password required for user.");
  EXPECT_EQ(control.Command("PASS wrong"), "530 Login incorrect.");
  EXPECT_EQ(control.Line(), "<closed>");
}

TEST_F(HarborCommandsTest, RepliesOfTheCommandSet) {
  ControlConnection control;
  Connect(control);
  // Order matters: X is made, entered, left with CDUP and removed by its relative name, which
  // works only because the folder is then /mc/0/. Both folders made here are removed again. The
  // twenty-digit marker exceeds a 64-bit offset and gets 501. In PORT the last two numbers form
  // the port, so 0,21 means 0 * 256 + 21 = 21, which is refused. LIST of a missing folder reports
  // the folder, not the absent data connection, so the path is checked first.
  Exchanges(control, {
                   {"", "500 Not understood."},
                   {"    ", "500 Not understood."},
                   {"FROB", "500 Not understood."},
                   {"pwd", "257 \"/\""},
                   {"XPWDX", "257 \"/\""},  // only four characters count
                   {"CWD", "501 Requires parameters."},
                   {"RETR", "501 Requires parameters."},
                   {"TYPE E", "500 Illegal command."},
                   {"TYPE a", "200 Command successful."},
                   {"TYPE I", "200 Command successful."},
                   {"MODE B", "500 Command failed."},
                   {"MODE s", "200 Command successful."},
                   {"STRU F", "200 Command successful."},
                   {"REST", "500 Requires parameters."},
                   {"REST 12x", ""},
                   {"REST 100", "350 Restart marker set."},
                   {"REST 99999999999999999999", "501 Invalid restart marker."},
                   {"PORT 127,0,0,1,0,21", "500 Illegal command."},
                   {"PORT 1,2,3,4", "501 Illegal command."},
                   {"LIST", "500 Unable to build data connection"},
                   {"CWD /mc/0/NOWHERE", "550 Command failed."},  // and the client stays
                   {"PWD", "257 \"/\""},
                   {"CWD /nodevice/", "550 Command failed."},
                   {"CWD /mc/7/", "550 Command failed."},
                   {"LIST /mc/0/NOWHERE", "500 Unable to open directory."},
                   {"MKD /mc/0/X", "250 Command successful."},
                   {"CWD /mc/0/X", "250 Command successful."},
                   {"PWD", "257 \"/mc/0/X/\""},
                   {"CDUP", "250 Command successful."},
                   {"CWD NOWHERE/X", "550 Command failed."},
                   {"PWD", "257 \"/mc/0/\""},
                   {"RMD X", "250 Command successful."},
                   {"CWD /", "250 Command successful."},
                   {"CWD ..", "250 Command successful."},
                   {"PWD", "257 \"/\""},
                   {"SIZE /mc/0/NOFILE", "550 Could not get filesize."},
                   {"SIZE /mc/x/FILE", "550 Could not get filesize."},
                   {"RETR /mc/0/NOFILE", "500 File not found."},
                   {"MKD /mc/0/NEWDIR", "250 Command successful."},
                   {"MKD /mc/0/NEWDIR", "550 Command failed."},
                   {"RMD /mc/0/NEWDIR", "250 Command successful."},
                   {"DELE /mc/0/NOFILE", "550 Command failed."},
                   {"RNFR /mc/0/NOFILE", "550 Command failed."},
                   {"SITE", "500 Requires parameters."},
                   {"SITE FROB x", "500 Not supported."},
                   {"SITE UMNT", "500 Requires parameters."},
                   {"SITE UMNT /mc/0/", "550 Command failed."},  // not an extended device
                   {"EPRT |1|127.0.0.1|2000|", "500 Not understood."},
               });
}

TEST_F(HarborCommandsTest, TwoLinesInOnePacketAreBothAnswered) {
  ControlConnection control;
  Connect(control);
  // Both lines go out before any reply is read, and nothing follows them: SYST is answered only if
  // the server goes on to the line still held in its buffer.
  control.SendRaw("NOOP\r\nSYST\r\n");
  EXPECT_EQ(control.Line(), "200 Command successful.");
  EXPECT_EQ(control.Line(), "215 UNIX Type: L8");
}

TEST_F(HarborCommandsTest, FifthClientIsTurnedAway) {
  ControlConnection clients[4];
  // Four sessions fill every slot, as kMaxClients is 4.
  for (ControlConnection& c : clients) Connect(c);
  ControlConnection fifth;
  ASSERT_TRUE(fifth.Open(port));
  EXPECT_EQ(fifth.Line(), "421 Service Unavailable.");
  EXPECT_EQ(fifth.Line(), "<closed>");
  // Turning the fifth away must not disturb the clients already connected.
  EXPECT_EQ(clients[3].Command("NOOP"), "200 Command successful.");
  clients[0].Close();
  // The freed slot takes the next client.
  ControlConnection next;
  // The server notices the close in its own thread, so early attempts may still be turned away.
  // Fifty tries with 100 ms pauses allow about five seconds; if none is greeted, the login below
  // fails the test.
  for (int attempt = 0; attempt < 50; ++attempt) {
    ASSERT_TRUE(next.Open(port));
    if (next.Line() == "220 harbor ready.") break;
    usleep(100000);
  }
  EXPECT_EQ(next.Command("USER anonymous"), "230 User logged in.");
}

}  // namespace
