// The window front end on SDL's dummy video driver: the run ends cleanly when the
// window is closed (SDL turns an interrupt into the same quit event).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

namespace {

#if defined(KESTREL_HAVE_WINDOW) && defined(KESTREL_BINARY)
TEST(WindowFrontEnd, ClosingTheWindowEndsTheRunWithExitCodeZero) {
  TempFolder temp;
  const std::string log = temp / "out.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A suite started with SIGINT ignored (a background job, nohup) would pass that on
    // through exec, and the interrupt below would never reach the window.
    signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (chdir(temp.path.c_str()) != 0) _exit(100);
    if (freopen(log.c_str(), "w", stdout) == nullptr) _exit(101);
    execl(KESTREL_BINARY, KESTREL_BINARY, "--console", "console", static_cast<char*>(nullptr));
    _exit(102);
  }
  // Wait until the program runs its screen (it has written the console folder), then close.
  for (int i = 0; i < 100 && temp.Read("console/console.ini").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(child, SIGINT);
  // Bounded: a run that does not end within 20 s is killed and the test fails.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 400 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the run did not end after the interrupt";
  }
  ASSERT_EQ(ended, child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(temp.Read("out.txt").find("kestrel: the window was closed"), std::string::npos)
      << temp.Read("out.txt");
}
#endif

}  // namespace
