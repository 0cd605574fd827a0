// A powered console whose network services are loaded the way the program loads them,
// with the FTP server reachable from this host on 127.0.0.1 through the user-space
// network, on ports picked free for this test; and helpers that run real FTP clients
// (curl, Python's ftplib, lftp) against it with bounded waits.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "console/console_model.h"
#include "tests/support/console_fixture.h"

// True when a TCP port on 127.0.0.1 can be bound right now.
inline bool LoopbackPortFree(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool free = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return free;
}

// A run of `count` consecutive free ports (tests run in parallel).
inline int FreePortRun(int count) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int base = 20000 + static_cast<int>(random() % 40000);
    bool all = true;
    for (int p = base; p < base + count && all; ++p) all = LoopbackPortFree(p);
    if (all) return base;
  }
  return -1;
}

// Runs a shell command with a time limit; its exit code, its standard output in *out.
inline int RunShell(const std::string& command, std::string* out = nullptr, int seconds = 60) {
  const std::string bounded = "timeout -k 5 " + std::to_string(seconds) + " " + command;
  std::FILE* pipe = popen(bounded.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
  const int status = pclose(pipe);
  if (out != nullptr) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveProgram(const char* name) {
  return RunShell(std::string("sh -c 'command -v ") + name + "' >/dev/null 2>&1") == 0;
}

// A control connection spoken by hand, for exact replies. Every read waits at most the
// given time.
struct ControlConnection {
  int fd = -1;
  std::string held;

  ~ControlConnection() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  bool Open(int port) {
    Close();
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  void SendRaw(const std::string& bytes) const {
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return;
  }
  // The next reply line without its CR LF; "" when none came in time, "<closed>" when
  // the server closed the connection.
  std::string Line(int waitMs = 5000) {
    for (;;) {
      const size_t end = held.find("\r\n");
      if (end != std::string::npos) {
        std::string line = held.substr(0, end);
        held.erase(0, end + 2);
        return line;
      }
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, waitMs) <= 0) return "";
      char chunk[1024];
      const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) return "<closed>";
      held.append(chunk, static_cast<size_t>(got));
    }
  }
  std::string Command(const std::string& line, int waitMs = 5000) {
    SendRaw(line + "\r\n");
    return Line(waitMs);
  }
};

struct FtpFixture : ConsoleFixture {
  int port = 0;  // the FTP server's port on 127.0.0.1
  static constexpr int kPassivePorts = 4;

  void SetUp() override {
    settings.folder = temp / "console";
    ASSERT_GE(LoadConsoleSettings(settings), 0);
    const int base = FreePortRun(1 + kPassivePorts);
    ASSERT_GT(base, 0) << "no free ports";
    port = base;
    settings.network = "slirp";
    settings.ftpHostPort = base;
    settings.ftpPassiveFirst = base + 1;
    settings.ftpPassiveLast = base + kPassivePorts;
    Configure(settings);
    PowerOn();
    LoadNetServices();
  }

  // Lets a test change the settings before the console is powered on.
  virtual void Configure(ConsoleSettings&) {}

  // A control connection past the greeting, logged in anonymously unless told not to.
  void Connect(ControlConnection& control, bool logIn = true) const {
    ASSERT_TRUE(control.Open(port));
    ASSERT_EQ(control.Line(), "220 harbor ready.");
    if (logIn) {
      ASSERT_EQ(control.Command("USER anonymous"), "230 User logged in.");
    }
  }

  std::string Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(port) + path;
  }

  // curl with the default anonymous login; its exit code and output.
  int Curl(const std::string& arguments, std::string* out = nullptr) const {
    return RunShell("curl -sS --max-time 30 --connect-timeout 10 " + arguments + " 2>&1", out);
  }

  // A Python ftplib session: `body` uses `f`, a logged-in FTP object (anonymous unless
  // `login` names other credentials), and prints what the test checks.
  int Python(const std::string& body, std::string* out, const std::string& login = "") const {
    const std::string script = temp / "session.py";
    const std::string text =
        "import ftplib, io, sys\n"
        "f = ftplib.FTP()\n"
        "f.connect('127.0.0.1', " + std::to_string(port) + ", timeout=20)\n" +
        (login.empty() ? std::string("f.login()\n") : login + "\n") + body + "\n";
    temp.Write("session.py", text);
    return RunShell("python3 " + script + " 2>&1", out);
  }
};
