// The FTP server through a tap device, with real clients, inside a network namespace
// made for the test (needs root). The console runs in a child process that enters the
// namespace; the clients run there too.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/ftp_fixture.h"

namespace {

// The clients' checks; any failure ends the script with a message and a non-zero status.
const char kClientScript[] = R"SH(set -u
fail() { echo "FAILED: $*"; exit 1; }
cd "$WORK"
head -c 3000000 /dev/urandom > up.bin
URL=ftp://192.168.0.10
[ "$(curl -sS --max-time 20 --list-only $URL/)" = "$(printf 'mc\nhdd\npfs\nmass')" ] || fail "root listing"
curl -sS --max-time 60 -T up.bin $URL/mass/0/UP.BIN || fail "passive upload"
cmp -s up.bin "$CONSOLE/mass/UP.BIN" || fail "upload not byte-exact"
curl -sS --max-time 60 -o down.bin $URL/mass/0/UP.BIN && cmp -s up.bin down.bin || fail "passive download"
curl -sS --max-time 60 --ftp-port 192.168.0.1 -o active.bin $URL/mass/0/UP.BIN && cmp -s up.bin active.bin || fail "active download"
curl -sS --max-time 60 --ftp-port 192.168.0.1 -T up.bin $URL/mc/0/UP.BIN || fail "active upload"
curl -sS --max-time 60 -o card.bin $URL/mc/0/UP.BIN && cmp -s up.bin card.bin || fail "card download"
if command -v lftp >/dev/null; then
  lftp -c "set net:timeout 10; set net:max-retries 2; open -u anonymous,x 192.168.0.10; cd /mass/0; get UP.BIN -o lftp.bin; ls /mc/0/" > lftp.out 2>&1 || { cat lftp.out; fail "lftp"; }
  cmp -s up.bin lftp.bin || fail "lftp download"
  grep -q "UP.BIN" lftp.out || fail "lftp listing"
else
  echo "lftp not installed: its checks skipped"
fi
python3 - <<'PY' || fail "ftplib checks"
import ftplib, socket
f = ftplib.FTP()
f.connect('192.168.0.10', 21, timeout=20)
f.login()
assert f.nlst('/mass/0/') and 'UP.BIN' in f.nlst('/mass/0/')
# No bounce: PORT to any host but the client's own is refused.
try:
    f.sendcmd('PORT 192,168,0,77,200,1'); raise SystemExit('bounce accepted')
except ftplib.error_perm as e:
    assert str(e) == '500 Illegal command.', e
f.quit()
# A burst of connections; afterwards the server still serves.
# A connection the network loses now and then is retried by the client; what counts is
# that nearly all are taken and that the server serves afterwards.
lost = 0
for i in range(10000):
    try:
        socket.create_connection(('192.168.0.10', 21), timeout=3).close()
    except OSError:
        lost += 1
assert lost < 20, lost
g = ftplib.FTP()
for attempt in range(50):
    try:
        g.connect('192.168.0.10', 21, timeout=5)
        break
    except (OSError, ftplib.Error):
        pass
g.login()
assert g.nlst('/') == ['mc', 'hdd', 'pfs', 'mass'], g.nlst('/')
g.quit()
PY
echo "all client checks passed"
)SH";

struct HarborTapTest : FtpFixture {
  void SetUp() override {}     // the console starts in the child, inside the namespace
  void TearDown() override {}

  // Runs in the child: own network namespace, the console on a tap device, the clients.
  int RunInNamespace() {
    if (unshare(CLONE_NEWNET) != 0) return 90;
    if (RunShell("ip link set lo up") != 0) return 91;
    settings.folder = temp / "console";
    if (LoadConsoleSettings(settings) < 0) return 92;
    settings.network = "tap";
    settings.tapName = "ktap0";
    settings.ftpPassiveFirst = settings.ftpPassiveLast = 0;  // the stack picks the ports
    PowerOn();
    LoadNetServices();
    if (RunShell("sh -c 'ip addr add 192.168.0.1/24 dev ktap0 && ip link set ktap0 up'") != 0)
      return 93;
    temp.Write("clients.sh", kClientScript);
    const std::string command = "env WORK=" + temp.path + " CONSOLE=" + settings.folder +
                                " bash " + (temp / "clients.sh") + " > " + (temp / "clients.out") +
                                " 2>&1";
    const int status = RunShell(command, nullptr, 400);
    ConsolePowerOff();
    return status;
  }
};

TEST_F(HarborTapTest, RealClientsThroughATapDevice) {
  if (geteuid() != 0 || access("/dev/net/tun", R_OK | W_OK) != 0)
    GTEST_SKIP() << "skipped: the tap test needs root (a network namespace and /dev/net/tun)";
  if (!HaveProgram("curl") || !HaveProgram("ip"))
    GTEST_SKIP() << "skipped: curl and ip (iproute2) are needed";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(RunInNamespace());
  int status = 0;
  pid_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(450);
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the namespace run did not end in time";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << temp.Read("clients.out");
  EXPECT_NE(temp.Read("clients.out").find("all client checks passed"), std::string::npos)
      << temp.Read("clients.out");
}

}  // namespace
