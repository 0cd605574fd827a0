// Throughput of the FTP server against vsftpd in the same run: a 100 MiB RETR and STOR
// on the USB folder (mass:) with curl, through the user-space network on 127.0.0.1, and
// (as root) through a tap device inside a network namespace of its own; vsftpd serves
// the same file over loopback in the same place. Beside them, the ceiling of the
// network itself: the same bytes through a bare socket of the console's stack, from and
// to memory, over the same interface. Prints MB/s, the median of the rounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/scratch_folder.h"
extern "C" {
#include "lwip/sockets.h"
}

#include "console/console_model.h"
#include "main/config/ip_config.h"
#include "main/startup/modules.h"

namespace {

// Must stay a multiple of the 1 MiB chunk in MakeFile, which writes 100 whole chunks and would
// drop a remainder.
constexpr long long kFileBytes = 100ll * 1024 * 1024;
constexpr int kRounds = 3;
constexpr int kHostPort = 40121;  // slirp's forward, and vsftpd's port
// Ten ports, 40122 to 40131, for the console's passive transfers. vsftpd gets the range 20 higher,
// 40142 to 40151, so the two do not overlap.
constexpr int kPassiveFirst = 40122;
constexpr int kPassiveLast = 40131;

// The time covers the whole command, including the start of the shell and curl and the FTP login.
// A non-zero status ends the benchmark, so a failed transfer does not count as a fast one.
double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "ftp_bench: failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// MB here means 1,000,000 bytes, so the file counts as 104.86 MB, and a transfer of 0.5 s gives
// about 209.7 MB/s. With three rounds the median is index 1.
double MegabytesPerSecond(const std::string& command) {
  std::vector<double> rates;
  for (int i = 0; i < kRounds; ++i) rates.push_back(kFileBytes / 1e6 / Seconds(command));
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

// One patterned 1 MiB chunk is built once and written repeatedly, so memory use stays small. The
// folder must exist, because ofstream does not create it.
void MakeFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 2654435761u >> 13);
  for (long long i = 0; i < kFileBytes / static_cast<long long>(chunk.size()); ++i)
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

// RETR and STOR figures for a server at host:port whose readable file is `path` and
// whose uploads go to `uploadPath`.
void Measure(const char* label, const std::string& host, int port, const std::string& path,
             const std::string& uploadPath, const std::string& localFile) {
  const std::string url = "ftp://" + host + ":" + std::to_string(port);
  // The download goes to /dev/null, which keeps writes to the host disk out of the client's side.
  // A transfer of more than 300 seconds makes curl fail.
  const double retr = MegabytesPerSecond("curl -sS --max-time 300 -o /dev/null " + url + path);
  const double stor =
      MegabytesPerSecond("curl -sS --max-time 300 -T " + localFile + " " + url + uploadPath);
  std::printf("  %-28s RETR %7.1f MB/s   STOR %7.1f MB/s\n", label, retr, stor);
}

// One bare transfer through the console's stack: a listener of the stack on `port`
// (forwarded from 127.0.0.1) sends kFileBytes from memory, or takes them, while a host
// socket does the other side. Seconds from the host's connect to the last byte.
double BareTransferSeconds(int port, bool stackSends) {
  const int listener = lwip_socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  lwip_setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  if (lwip_bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0 ||
      lwip_listen(listener, 1) < 0) {
    std::fprintf(stderr, "ftp_bench: the stack cannot listen on %d\n", port);
    std::exit(1);
  }
  std::thread console([&] {
    const int s = lwip_accept(listener, nullptr, nullptr);
    std::vector<char> chunk(64 * 1024, 'k');
    long long moved = 0;
    while (s >= 0) {
      const long long want = std::min<long long>(chunk.size(), kFileBytes - moved);
      const int n = stackSends ? (want > 0 ? lwip_send(s, chunk.data(), want, 0) : 0)
                               : lwip_recv(s, chunk.data(), chunk.size(), 0);
      if (n <= 0) break;
      moved += n;
    }
    if (s >= 0) lwip_close(s);
  });
  const auto start = std::chrono::steady_clock::now();
  const int host = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  remote.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(host, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) std::exit(1);
  std::vector<char> chunk(64 * 1024, 'h');
  long long moved = 0;
  for (;;) {
    const long long want = std::min<long long>(chunk.size(), kFileBytes - moved);
    if (!stackSends && want == 0) {
      shutdown(host, SHUT_WR);
      while (recv(host, chunk.data(), chunk.size(), 0) > 0) {
      }
      break;
    }
    const ssize_t n = stackSends ? recv(host, chunk.data(), chunk.size(), 0)
                                 : send(host, chunk.data(), want, MSG_NOSIGNAL);
    if (n <= 0) break;
    moved += n;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(host);
  console.join();
  lwip_close(listener);
  return seconds;
}

void MeasureBare(const char* label, int port) {
  std::vector<double> out, in;
  for (int i = 0; i < kRounds; ++i) {
    out.push_back(kFileBytes / 1e6 / BareTransferSeconds(port, true));
    in.push_back(kFileBytes / 1e6 / BareTransferSeconds(port, false));
  }
  std::sort(out.begin(), out.end());
  std::sort(in.begin(), in.end());
  std::printf("  %-28s out  %7.1f MB/s   in   %7.1f MB/s\n", label, out[kRounds / 2], in[kRounds / 2]);
}

pid_t StartVsftpd(const std::string& folder, const std::string& listenAddress) {
  const std::string root = folder + "/vsftpd-root";
  mkdir(root.c_str(), 0755);
  mkdir((root + "/up").c_str(), 0777);
  // The mode given to mkdir is cut down by the umask, for example 0777 to 0755 under 022. chmod is
  // not, so the anonymous user can upload here.
  chmod((root + "/up").c_str(), 0777);
  // A hard link serves the very file the console served without copying 100 MiB. Where linking
  // fails, as it does across file systems, a file with the same contents is written.
  if (link((folder + "/console/mass/BIG.BIN").c_str(), (root + "/BIG.BIN").c_str()) != 0)
    MakeFile(root + "/BIG.BIN");
  mkdir("/var/run/vsftpd", 0755);
  mkdir("/var/run/vsftpd/empty", 0755);
  const std::string config = folder + "/vsftpd.conf";
  // background=NO keeps the server in the forked process, so the pid returned here is the one
  // StopVsftpd must signal. anon_other_write_enable lets the later STOR rounds overwrite the first
  // upload. The stream is a temporary and is closed before the fork, so the server finds a
  // complete file.
  std::ofstream(config) << "listen=YES\nlisten_ipv6=NO\nlisten_address=" << listenAddress
                        << "\nlisten_port=" << kHostPort
                        << "\nbackground=NO\nanonymous_enable=YES\nno_anon_password=YES\n"
                           "anon_root=" << root
                        << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
                           "anon_umask=022\nlocal_enable=NO\nseccomp_sandbox=NO\n"
                           "pasv_min_port=" << kPassiveFirst + 20 << "\npasv_max_port=" << kPassiveLast + 20
                        << "\nsecure_chroot_dir=/var/run/vsftpd/empty\nxferlog_enable=NO\n";
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("vsftpd", "vsftpd", config.c_str(), static_cast<char*>(nullptr));
    // Reached when execlp fails. _exit skips the exit handlers and stdio buffers inherited from
    // the parent, which would otherwise print pending output twice.
    _exit(127);
  }
  // Half a second for the server to start listening before curl connects.
  usleep(500000);
  return pid;
}

void StopVsftpd(pid_t pid) {
  // A failed fork gives -1, and kill(-1) would signal every process the user may signal, so
  // nothing is sent for it.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The console on a fresh folder with its network services loaded, as the program
// loads them.
void StartConsole(const std::string& folder, const std::string& network) {
  ConsoleSettings settings;
  settings.folder = folder + "/console";
  // Loaded first, so that the network fields set below override whatever the loaded settings hold.
  if (LoadConsoleSettings(settings) < 0) std::exit(1);
  settings.network = network;
  settings.tapName = "kbench0";
  settings.ftpHostPort = kHostPort;
  settings.ftpPassiveFirst = kPassiveFirst;
  settings.ftpPassiveLast = kPassiveLast;
  ConsolePowerOn(settings);
  moduleFlags = ModuleFlags{};
  // Must match the address Measure contacts in the tap run; the gateway is the address Run gives
  // to the host's end of the tap.
  std::snprintf(ipAddress, sizeof ipAddress, "192.168.0.10");
  std::snprintf(ipNetmask, sizeof ipNetmask, "255.255.255.0");
  std::snprintf(ipGateway, sizeof ipGateway, "192.168.0.1");
  LoadNetServices();
}

void Run(const std::string& network) {
  const std::string folder = BenchScratchFolder("ftp-bench");
  StartConsole(folder, network);
  MakeFile(folder + "/console/mass/BIG.BIN");
  const std::string local = folder + "/BIG.BIN";
  MakeFile(local);
  if (network == "tap") {
    if (std::system("ip link set lo up && ip addr add 192.168.0.1/24 dev kbench0 && "
                    "ip link set kbench0 up") != 0)
      std::exit(1);
    Measure("harbor, tap", "192.168.0.10", 21, "/mass/0/BIG.BIN", "/mass/0/UP.BIN", local);
  } else {
    Measure("harbor, slirp (127.0.0.1)", "127.0.0.1", kHostPort, "/mass/0/BIG.BIN",
            "/mass/0/UP.BIN", local);
    // A forwarded passive port no transfer uses now.
    MeasureBare("bare stack socket, slirp", kPassiveLast);
  }
  ConsolePowerOff();
  if (std::system("command -v vsftpd >/dev/null") == 0) {
    const pid_t vsftpd = StartVsftpd(folder, "127.0.0.1");
    Measure("vsftpd, loopback", "127.0.0.1", kHostPort, "/BIG.BIN", "/up/UP.BIN", local);
    StopVsftpd(vsftpd);
  } else {
    std::printf("  vsftpd is not installed: no comparison\n");
  }
  std::system(("rm -rf " + folder).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--tap") == 0) {
    Run("tap");  // started below inside a network namespace of its own
    return 0;
  }
  std::printf("FTP throughput, %lld MiB file on mass:, median of %d rounds\n", kFileBytes >> 20,
              kRounds);
  Run("slirp");
  if (geteuid() == 0) {
    // Buffered lines are written out first, or they would appear after the child's output when
    // stdout is a file or pipe.
    std::fflush(stdout);
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    char path[4096];
    // readlink adds no terminator, so one byte of the buffer is kept back for it.
    const ssize_t length = readlink(self.c_str(), path, sizeof path - 1);
    if (length > 0) {
      path[length] = '\0';
      if (std::system(("unshare --net " + std::string(path) + " --tap").c_str()) != 0)
        std::printf("  the tap run failed\n");
    }
  } else {
    std::printf("  tap: skipped (needs root for a network namespace and /dev/net/tun)\n");
  }
  return 0;
}
