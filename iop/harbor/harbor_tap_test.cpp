// The FTP server through a tap device, with real clients, inside a network namespace
// made for the test (needs root). The console and the clients both run in the namespace.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
# A passive data connection is taken only from the control connection's peer: another
# host that connects first is closed, and the client's own connection gets the file.
f = ftplib.FTP(source_address=('192.168.0.1', 0))
f.connect('192.168.0.10', 21, timeout=20)
f.login()
f.voidcmd('TYPE I')
port = ftplib.parse227(f.sendcmd('PASV'))[1]
thief = socket.create_connection(('192.168.0.10', port), timeout=10, source_address=('192.168.0.2', 0))
f.putcmd('RETR /mass/0/UP.BIN')
assert thief.recv(4096) == b'', 'another host took the data connection'
thief.close()
own = socket.create_connection(('192.168.0.10', port), timeout=10, source_address=('192.168.0.1', 0))
assert f.getresp().startswith('150'), 'no transfer'
got = bytearray()
while True:
    chunk = own.recv(65536)
    if not chunk:
        break
    got += chunk
own.close()
assert len(got) == 3000000, len(got)
assert f.voidresp().startswith('226')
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

// The part that runs inside the namespace, in a fresh process of this program started
// by the test below (a forked copy of a process whose stack already ran would inherit
// its state without its threads).
struct HarborTapNamespace : FtpFixture {
  void SetUp() override {}
  void TearDown() override {}
};

TEST_F(HarborTapNamespace, DISABLED_ConsoleAndClients) {
  const char* work = std::getenv("KESTREL_TAP_WORK");
  ASSERT_NE(work, nullptr) << "started by HarborTapTest only";
  ASSERT_EQ(RunShell("ip link set lo up"), 0);
  settings.folder = temp / "console";
  ASSERT_GE(LoadConsoleSettings(settings), 0);
  settings.network = "tap";
  settings.tapName = "ktap0";
  settings.ftpPassiveFirst = settings.ftpPassiveLast = 0;  // the stack picks the ports
  PowerOn();
  LoadNetServices();
  // The host side has two addresses: the client's, and another host's.
  ASSERT_EQ(RunShell("sh -c 'ip addr add 192.168.0.1/24 dev ktap0 && ip addr add 192.168.0.2/24 "
                     "dev ktap0 && ip link set ktap0 up'"),
            0);
  temp.Write("clients.sh", kClientScript);
  RunShell("env WORK=" + temp.path + " CONSOLE=" + settings.folder + " bash " +
               (temp / "clients.sh") + " > " + work + "/clients.out 2>&1",
           nullptr, 400);
  ConsolePowerOff();
}

struct HarborTapTest : ::testing::Test {
  TempFolder temp;
};

TEST_F(HarborTapTest, RealClientsThroughATapDevice) {
  if (geteuid() != 0 || access("/dev/net/tun", R_OK | W_OK) != 0)
    GTEST_SKIP() << "skipped: the tap test needs root (a network namespace and /dev/net/tun)";
  if (!HaveProgram("curl") || !HaveProgram("ip") || !HaveProgram("unshare"))
    GTEST_SKIP() << "skipped: curl, ip (iproute2) and unshare are needed";
  // Root inside a container may still be refused a namespace of its own.
  if (std::system("unshare --net true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "skipped: this machine refuses a new network namespace (unshare --net)";
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  std::string out;
  RunShell("env KESTREL_TAP_WORK=" + temp.path + " unshare --net " + self +
               " --gtest_also_run_disabled_tests"
               " --gtest_filter=HarborTapNamespace.DISABLED_ConsoleAndClients 2>&1",
           &out, 450);
  const std::string clients = temp.Read("clients.out");
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_NE(clients.find("all client checks passed"), std::string::npos) << clients;
}

}  // namespace
