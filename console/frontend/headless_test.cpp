/*
 * Tests the script parser directly, and the whole headless run by starting the built program. The
 * parser tests need nothing else; the run tests exist only when KESTREL_BINARY names the program.
 * Each of those works in its own temporary folder and judges the run by exit status, output and
 * the files left behind.
 */
#include "console/frontend/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include "main/platform/libpad.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(InputScript, CommandsAndTheirArguments) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseInputScript("# a comment\n\nwait 250\r\npress Cross\ntap Up\nrelease Cross\n"
                               "stick 0 128 255 10\nkey ab\\n\\x41\nspecial 44\n"
                               "shot out/frame.png\nlog frame.log\n",
                               &commands, &error))
      << error;
  ASSERT_EQ(commands.size(), 9u);
  EXPECT_EQ(commands[0].kind, ScriptCommand::Kind::Wait);
  EXPECT_EQ(commands[0].numbers[0], 250);
  EXPECT_EQ(commands[0].line, 3);
  EXPECT_EQ(commands[1].numbers[0], PAD_CROSS);
  EXPECT_EQ(commands[2].kind, ScriptCommand::Kind::Tap);
  EXPECT_EQ(commands[4].numbers, (std::vector<int>{0, 128, 255, 10}));
  // The script itself holds backslash sequences, as the C++ literal doubles them; the parser turns
  // them into a newline and the letter A.
  EXPECT_EQ(commands[5].text, "ab\nA");
  EXPECT_EQ(commands[6].numbers[0], 44);
  EXPECT_EQ(commands[7].text, "out/frame.png");
}

TEST(InputScript, ServeTakesSecondsOrForever) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseInputScript("serve 30\nserve forever\n", &commands, &error)) << error;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].kind, ScriptCommand::Kind::Serve);
  EXPECT_EQ(commands[0].numbers[0], 30);
  EXPECT_EQ(commands[1].kind, ScriptCommand::Kind::Serve);
  EXPECT_EQ(commands[1].numbers[0], -1);
}

TEST(InputScript, ErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  // The cases cover wrong counts, values just outside a range (256 for a stick, 0 for serve) and
  // unknown names. The "shot" case starts with two blank lines to show that they are counted.
  const Case cases[] = {
      {"wait 10\njump 3\n", "2: unknown command jump"},
      {"press Start\npress Home\n", "2: unknown button Home"},
      {"wait\n", "1: wait takes 1 argument"},
      {"wait -5\n", "1: wait needs milliseconds"},
      {"stick 1 2 3\n", "1: stick takes 4 arguments"},
      {"stick 1 2 3 256\n", "1: stick values are 0 to 255"},
      {"special 300\n", "1: special needs a code 0 to 255"},
      {"key a\\q\n", "1: unknown escape \\q"},
      {"\n\nshot\n", "3: shot needs a file name"},
      {"serve\n", "1: serve takes 1 argument"},
      {"serve 0\n", "1: serve needs seconds or forever"},
      {"serve always\n", "1: serve needs seconds or forever"},
      {"serve 1 2\n", "1: serve takes 1 argument"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.script, &commands, &error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

#ifdef KESTREL_BINARY
// Runs a script in the temporary folder and returns the program's exit status, or -1 when the pipe
// could not be opened or the program did not exit normally. Standard error is merged into the
// output, because script errors are printed there.
struct HeadlessRun : ::testing::Test {
  TempFolder temp;
  int Run(const std::string& script, std::string* output) {
    temp.Write("script.txt", script);
    const std::string command = "cd '" + temp.path + "' && '" KESTREL_BINARY
                                "' --console console --headless --script script.txt 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(HeadlessRun, ScriptDrivesTheProgramAndSavesTheFrame) {
  std::string output;
  // The wait of 100 ms lets seven passes run (six of 16 ms, one of 4) before anything is saved.
  // Log and picture come before the tap, so they show the menu as it first appears.
  EXPECT_EQ(Run("wait 100\nlog frame.log\nshot frame.png\ntap Cross\nwait 50\n", &output), 0)
      << output;
  const std::string log = temp.Read("frame.log");
  EXPECT_NE(log.find("fill 0 0 640 448 0x00808080\n"), std::string::npos) << log;
  // The main menu with its default keys.
  EXPECT_NE(log.find("text 99 56 0x00000000 \"FileBrowser\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("text 99 72 0x00000000 \"About KST\"\n"), std::string::npos) << log;
  const std::string png = temp.Read("frame.png");
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with an eight-byte signature whose second to fourth bytes are these letters.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(HeadlessRun, ScriptErrorsExitNonZeroNamingTheLine) {
  std::string output;
  // This script fails while it is parsed; the one below parses and fails when the command runs.
  // Both must name the line.
  EXPECT_NE(Run("wait 10\n\npress Nothing\n", &output), 0);
  EXPECT_NE(output.find("script.txt:3: unknown button Nothing"), std::string::npos) << output;
  // Run appends to output, so the first run's text would otherwise remain in it.
  output.clear();
  EXPECT_NE(Run("wait 40\nshot no/such/folder/x.png\n", &output), 0);
  EXPECT_NE(output.find("script.txt:2: cannot write the picture"), std::string::npos) << output;
}

// A serve stretch runs on the host's clock: the console's clock moves by the real time
// that passed, and a serve forever ends on SIGTERM with the rest of the script run.
TEST_F(HeadlessRun, ServeRunsInRealTimeUntilItsEndOrASignal) {
  const auto start = std::chrono::steady_clock::now();
  std::string output;
  ASSERT_EQ(Run("serve 1\nlog after.log\n", &output), 0) << output;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only a lower bound is checked, since starting the program adds an unknown amount of time.
  EXPECT_GE(seconds, 1.0);
  EXPECT_TRUE(std::filesystem::exists(temp / "after.log"));

  // serve forever, stopped by SIGTERM after the first frame was drawn.
  temp.Write("script.txt", "wait 100\nserve forever\nlog stopped.log\n");
  // exec replaces the shell with the program, so the child's process id is the program's own and
  // SIGTERM reaches it directly.
  const std::string command = "cd '" + temp.path + "' && exec '" KESTREL_BINARY
                              "' --console console --headless --script script.txt";
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only if the shell could not be started; _exit leaves without running the test
    // program's exit handlers in the child.
    _exit(127);
  }
  // The run is serving once its console folder exists and a second has passed.
  for (int i = 0; i < 100 && !std::filesystem::exists(temp / "console/console.ini"); ++i) usleep(50000);
  usleep(1000000);
  EXPECT_FALSE(std::filesystem::exists(temp / "stopped.log"));  // still serving
  kill(child, SIGTERM);
  int status = 0;
  // Polls for up to five seconds (100 times 50 ms) instead of blocking, so a run that ignores the
  // signal cannot hang the tests.
  for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(50000);
  // Returns 0 only while the child is still running; once the loop has collected it, the call
  // gives -1 and the test goes on.
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "serve forever did not end on SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The log command follows the serve, so its file shows that the signal ended the stretch and not
  // the script.
  EXPECT_TRUE(std::filesystem::exists(temp / "stopped.log"));
}
#endif

}  // namespace
