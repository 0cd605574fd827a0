// The program as a user starts it: options, the console folder it creates, a headless run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/elf_builder.h"
#include "tests/support/ftp_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// What one run left behind: output holds standard output and standard error mixed together, and
// exitCode is -1 when the shell could not be started or did not exit normally.
struct ProcessResult {
  int exitCode;
  std::string output;
};

// environment: a prefix for the program, such as "env -u DISPLAY".
ProcessResult Kestrel(const std::string& arguments, const std::string& folder,
                      const std::string& environment = "") {
  // The cd makes relative names such as box and script.txt land in the test's own folder, and &&
  // keeps the program from running elsewhere if it fails. The folder and the program path are
  // quoted, but arguments is not: the shell splits it into words. The environment prefix stands
  // after the cd so that it applies to the program alone.
  const std::string command =
      "cd '" + folder + "' && " + environment + " '" KESTREL_BINARY "' " + arguments + " 2>&1";
  // -1 lies outside the 0 to 255 an exit code can have, so a failed popen cannot pass for a
  // result.
  ProcessResult run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // The pipe is read to its end before pclose; closing it early could cut the output short and
  // break the program's later writes. Appending by length keeps partial blocks and zero bytes
  // whole.
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  // pclose waits for the shell and returns a wait status, not the exit code; the code has to be
  // taken out with WEXITSTATUS, which is valid only after a normal exit.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The run printed this text (a whole line, with its end, where the text has one).
void ExpectSaid(const ProcessResult& run, const std::string& text) {
  EXPECT_NE(run.output.find(text), std::string::npos) << "expected: " << text << "\nprinted:\n" << run.output;
}

TEST(KestrelCommandLine, HelpDocumentsEveryOption) {
  TempFolder temp;
  const ProcessResult run = Kestrel("--help", temp.path);
  EXPECT_EQ(run.exitCode, 0);
  const std::string usage = run.output.substr(0, run.output.find('\n'));
  for (const char* option : {"--console DIR", "--boot PATH", "--network KIND", "--headless", "--script FILE", "--verbose", "ARG..."}) {
    EXPECT_NE(run.output.find(option), std::string::npos) << option;
    EXPECT_NE(usage.find(option), std::string::npos) << usage;  // the usage line names every option too
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "console"));  // help touches nothing
  EXPECT_NE(run.output.find("kestrel card IMAGE"), std::string::npos);
  EXPECT_NE(run.output.find("kestrel hdd IMAGE"), std::string::npos);
}

TEST(KestrelCommandLine, VersionIsPrinted) {
  TempFolder temp;
  const ProcessResult run = Kestrel("--version", temp.path);
  EXPECT_EQ(run.exitCode, 0);
  // The whole output is compared, so one extra line, even on standard error, fails the test, and a
  // new version or date must be entered here too.
  EXPECT_EQ(run.output, "kestrel 4.40h (2026-12-20)\n");
}

#ifdef KESTREL_HAVE_WINDOW
// Without a display SDL would fall back to a driver that shows nothing and the program
// would run unseen; it refuses instead, before touching the console folder.
TEST(KestrelCommandLine, AWindowWithoutADisplayIsRefused) {
  TempFolder temp;
  // All three variables are removed so that the result is the same on a desktop and on a machine
  // without a screen; a set SDL_VIDEODRIVER would name a driver by itself.
  const ProcessResult run =
      Kestrel("--console box", temp.path, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "kestrel: no display to open a window on (use --headless --script FILE)\n");
}
#endif

// A wrong option ends with exit code 2, unlike the missing display, which ends with 1.
TEST(KestrelCommandLine, BadOptionsAreNamed) {
  TempFolder temp;
  ProcessResult run = Kestrel("--bogus", temp.path);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("unknown option --bogus"), std::string::npos);
  // --boot is the last word here, so no value follows it.
  run = Kestrel("--boot", temp.path);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("--boot needs a value"), std::string::npos);
  // Eight words, one more than the limit; only a nonzero code is required here, whichever it is.
  run = Kestrel("a b c d e f g h", temp.path);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("at most 7 arguments"), std::string::npos);
}

TEST(KestrelCommandLine, AHeadlessRunCreatesTheConsoleFolderAndStartsFromTheBootPath) {
  TempFolder temp;
  temp.Write("script.txt", "wait 200\n");
  temp.Write("box/host/KESTREL.CNF", "CNF_version = 3\r\nInit_Reset_IOP = 0\r\n");
  const ProcessResult run =
      Kestrel("--console box --boot host:KESTREL.ELF --headless --script script.txt --verbose one two", temp.path);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("KestrelDir:    host:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Loaded Config (host:KESTREL.CNF)"), std::string::npos) << run.output;
  for (const char* made : {"box/console.ini", "box/mc0.ps2", "box/mc1.ps2", "box/mass", "box/host", "box/hdd.img"})
    EXPECT_TRUE(std::filesystem::exists(temp / made)) << made;
  EXPECT_EQ(std::filesystem::file_size(temp / "box/mc0.ps2"), 8650752u);
}

TEST(KestrelCommandLine, AnExternalRunnerThatCannotStartSaysWhatItTriedAndWhy) {
  TempFolder temp;
  // The first wait lets the program start before Circle is tapped; the configuration below ties
  // that button to mass:/X.ELF.
  temp.Write("script.txt", "wait 200\ntap Circle\nwait 200\n");
  temp.Write("box/console.ini", "external_runner = no-such-emulator --fast\n");
  temp.Write("box/host/KESTREL.CNF", "CNF_version = 3\r\nLK_Circle_E1 = mass:/X.ELF\r\n");
  // mass: is the folder box/mass, so the launch target exists and the missing runner is the one
  // thing that fails.
  temp.Write("box/mass/X.ELF", ElfBuilder::Simple("X").Build());
  const ProcessResult run =
      Kestrel("--console box --boot host:KESTREL.ELF --headless --script script.txt", temp.path);
  // A shell also answers 127 for a command it cannot find, so the code alone would not show that
  // Kestrel ran; the message checked below does.
  EXPECT_EQ(run.exitCode, 127) << run.output;
  // The runner's own options stay in front, and the mass:/ path arrives as a host path under the
  // temp folder.
  const std::string expected = "the external command could not be started: no-such-emulator --fast " +
                               (temp / "box/mass/X.ELF") + " (No such file or directory)";
  EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
}

// A console.ini line that is rejected says whether its name or its value is wrong; the
// run goes on with the defaults.
TEST(KestrelCommandLine, BadConsoleSettingsNameTheValueOrTheUnknownKey) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  // One bad setting to a line, in the order of the messages below, whose numbers 1 to 5 are these
  // lines; moving one changes the expected text. The port 99999 is above 65535, the highest there
  // is.
  temp.Write("box/console.ini", "region = Q\nhdd_size = banana\nftp_port = 99999\nnetwork = wifi\nfoo = 1\n");
  const ProcessResult run = Kestrel("--console box --headless --script script.txt", temp.path);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const char* expected : {"box/console.ini:1: bad value \"Q\" for region; the default is kept\n",
                               "box/console.ini:2: bad value \"banana\" for hdd_size; the default is kept\n",
                               "box/console.ini:3: bad value \"99999\" for ftp_port; the default is kept\n",
                               "box/console.ini:4: bad value \"wifi\" for network; the default is kept\n",
                               "box/console.ini:5: unknown setting \"foo\" (ignored)\n"})
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
}

// A damaged card image leaves its slot empty, and the run says what is wrong with it.
TEST(KestrelCommandLine, ADamagedCardImageIsNamedWithItsProblem) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  // Two kinds of damage with a message each: 100,000 bytes match no card size, and the empty file
  // is too short even for a superblock. Both files must be there before the run, which makes new
  // cards where there are none.
  temp.Write("box/mc0.ps2", std::string(100000, '\0'));
  temp.Write("box/mc1.ps2", "");
  const ProcessResult run = Kestrel("--console box --headless --script script.txt", temp.path);
  // A bad card does not stop the program: the run still ends with 0.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("kestrel: box/mc0.ps2 is no memory-card image: its size fits no card layout (8 MiB "
                            "cards are 8,388,608 bytes, or 8,650,752 with spare areas); the slot stays empty\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("kestrel: box/mc1.ps2 is no memory-card image: it is shorter than a superblock; "
                            "the slot stays empty\n"),
            std::string::npos)
      << run.output;
}

// A new console folder models a console started from the boot path: its card holds the
// program's folder, so the configuration can be saved beside it.
TEST(KestrelCommandLine, ANewConsoleFolderHasTheBootFolderOnItsCard) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  // The listings below need the card images this run creates, so a failure here ends the test at
  // once.
  ASSERT_EQ(Kestrel("--console box --headless --script script.txt", temp.path).exitCode, 0);
  const ProcessResult listing = Kestrel("card box/mc0.ps2 ls", temp.path);
  EXPECT_EQ(listing.exitCode, 0);
  EXPECT_NE(listing.output.find("BOOT"), std::string::npos) << listing.output;
  // Only the first card gets the folder; the second is listed to show that BOOT is not there.
  EXPECT_EQ(Kestrel("card box/mc1.ps2 ls", temp.path).output.find("BOOT"), std::string::npos);
}

// A start that stops before the program runs (a script that cannot be read or has a bad
// line, a window without a display) leaves no console folder behind, so that a later
// start still makes one whole.
TEST(KestrelCommandLine, AStartThatStopsEarlyWritesNothing) {
  TempFolder temp;
  temp.Write("bad.txt", "wait 100\nbogus\n");
  struct Case {
    const char* arguments;
    const char* environment;
    const char* said;
  } cases[] = {
      {"--console box --headless --script missing.txt", "", "kestrel: cannot read the script missing.txt\n"},
      {"--console box --headless --script bad.txt", "", "kestrel: bad.txt:2: unknown command bogus\n"},
      {"--console box", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", ""},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Kestrel(c.arguments, temp.path, c.environment);
    EXPECT_NE(run.exitCode, 0) << c.arguments;
    ExpectSaid(run, c.said);
    EXPECT_FALSE(std::filesystem::exists(temp / "box")) << c.arguments << "\n" << run.output;
  }
  temp.Write("good.txt", "wait 100\n");
  const ProcessResult run = Kestrel("--console box --headless --script good.txt", temp.path);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectSaid(run, "kestrel: made the missing console images in box: mc0.ps2, mc1.ps2, hdd.img\n");
  for (const char* made : {"box/console.ini", "box/mc0.ps2", "box/mc1.ps2", "box/mass", "box/host", "box/hdd.img"})
    EXPECT_TRUE(std::filesystem::exists(temp / made)) << made;
}

// Every start gives the folder the default images it lacks (said once), and leaves
// the ones there alone.
TEST(KestrelCommandLine, MissingDefaultImagesAreMadeAtEveryStart) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  temp.Write("box/console.ini", "region = E\n");
  ASSERT_EQ(Kestrel("card box/mc0.ps2 format", temp.path).exitCode, 0);
  ASSERT_EQ(Kestrel("card box/mc0.ps2 mkdir /MINE", temp.path).exitCode, 0);
  const ProcessResult run = Kestrel("--console box --headless --script script.txt", temp.path);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectSaid(run, "kestrel: made the missing console images in box: mc1.ps2, hdd.img\n");
  EXPECT_EQ(std::filesystem::file_size(temp / "box/mc1.ps2"), 8650752u);
  EXPECT_EQ(std::filesystem::file_size(temp / "box/hdd.img"), 40ull << 30);  // hdd_size's default, 40 GiB
  EXPECT_NE(Kestrel("card box/mc0.ps2 ls", temp.path).output.find("MINE"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(temp / "box/mc1.ps2.new"));
  const ProcessResult again = Kestrel("--console box --headless --script script.txt", temp.path);
  EXPECT_EQ(again.output.find("made the missing"), std::string::npos) << again.output;
}

// hdd_size reads K, M, G and T as powers of 1024, as the disk tool does.
TEST(KestrelCommandLine, HddSizeUsesBinaryUnits) {
  TempFolder temp;
  temp.Write("script.txt", "wait 50\n");
  const struct {
    const char* size;
    unsigned long long bytes;
  } cases[] = {{"3G", 3ull << 30}, {"512M", 512ull << 20}, {"1T", 1ull << 40}, {"1048576", 1048576}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(temp / "box");
    temp.Write("box/console.ini", std::string("hdd_size = ") + c.size + "\n");
    const ProcessResult run = Kestrel("--console box --headless --script script.txt", temp.path);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(std::filesystem::file_size(temp / "box/hdd.img"), c.bytes) << c.size;
  }
  std::filesystem::remove_all(temp / "box");
  temp.Write("box/console.ini", "hdd_size = 40GB\nhdd_size = 99999999999999999999G\n");
  const ProcessResult run = Kestrel("--console box --headless --script script.txt", temp.path);
  ExpectSaid(run, "box/console.ini:1: bad value \"40GB\" for hdd_size");
  ExpectSaid(run, "box/console.ini:2: bad value \"99999999999999999999G\" for hdd_size");
}

// An image console.ini names that is not there is said at start; no image of that name
// is made (only the default hdd.img is), and a missing default disc.iso stays unsaid.
TEST(KestrelCommandLine, MissingNamedImagesAreReported) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  temp.Write("box/console.ini", "hdd_image = hdd2.img\ndisc_image = game.iso\n");
  const ProcessResult run = Kestrel("--console box --headless --script script.txt", temp.path);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectSaid(run, "kestrel: hdd_image hdd2.img in console.ini: box/hdd2.img is not there; the console has no disk\n");
  ExpectSaid(run, "kestrel: disc_image game.iso in console.ini: box/game.iso is not there; the drive is empty\n");
  EXPECT_FALSE(std::filesystem::exists(temp / "box/hdd2.img"));
  EXPECT_FALSE(std::filesystem::exists(temp / "box/hdd.img"));
  temp.Write("box/console.ini", "region = A\n");
  const ProcessResult plain = Kestrel("--console box --headless --script script.txt", temp.path);
  EXPECT_EQ(plain.output.find("is not there"), std::string::npos) << plain.output;
}

// A boot folder missing on its device is said in one line with the command that makes
// it; a folder that is there says nothing.
TEST(KestrelCommandLine, AMissingBootFolderIsSaidWithHowToMakeIt) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  ASSERT_EQ(Kestrel("--console box --headless --script script.txt", temp.path).exitCode, 0);
  ASSERT_EQ(Kestrel("card box/mc0.ps2 rmdir /BOOT", temp.path).exitCode, 0);
  struct Case {
    const char* boot;
    const char* said;
  } cases[] = {
      {"mc0:/BOOT/BOOT.ELF", "kestrel: the boot folder mc0:/BOOT does not exist, so the configuration cannot be "
                             "saved there; make it with `kestrel card box/mc0.ps2 mkdir /BOOT`, or start with "
                             "--boot naming a folder that exists\n"},
      {"mass:/APPS/K.ELF", "kestrel: the boot folder mass:/APPS does not exist, so the configuration cannot be "
                           "saved there; make it with `mkdir -p box/mass/APPS`, or start with --boot naming a "
                           "folder that exists\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run =
        Kestrel(std::string("--console box --headless --script script.txt --boot ") + c.boot, temp.path);
    ExpectSaid(run, c.said);
  }
  ASSERT_EQ(Kestrel("card box/mc0.ps2 mkdir /BOOT", temp.path).exitCode, 0);
  for (const char* boot : {"mc0:/BOOT/BOOT.ELF", "host:KESTREL.ELF"}) {
    const ProcessResult run = Kestrel(std::string("--console box --headless --script script.txt --boot ") + boot, temp.path);
    EXPECT_EQ(run.output.find("boot folder"), std::string::npos) << run.output;
  }
}

// Without --verbose a run says how it ended and nothing more; a script error is said
// once; --verbose adds the state, each resident module once.
TEST(KestrelCommandLine, TheEndOfARunIsSaidOnceAndTheStateOnlyWhenAsked) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  temp.Write("shot.txt", "wait 100\nshot no/such/folder/a.png\n");
  ASSERT_EQ(Kestrel("--console box --headless --script script.txt", temp.path).exitCode, 0);
  const ProcessResult quiet = Kestrel("--console box --headless --script script.txt", temp.path);
  EXPECT_EQ(quiet.output, "kestrel: end of the input script\n");
  const ProcessResult failed = Kestrel("--console box --headless --script shot.txt", temp.path);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.output, "kestrel: shot.txt:2: cannot write the picture no/such/folder/a.png\n");
  const ProcessResult verbose = Kestrel("--console box --headless --script script.txt --verbose", temp.path);
  ExpectSaid(verbose, "KestrelDir:    mc0:/BOOT/\n");
  ExpectSaid(verbose, "IOP modules resident:\n  sio2man\n  mcman\n  mcserv\n  padman\n");
  EXPECT_EQ(verbose.output.find("sio2man"), verbose.output.rfind("sio2man")) << verbose.output;
}

// The network command says where a PC client reaches the FTP server: 127.0.0.1 and the
// forwarded port, or, when another program holds that port, that it cannot be reached.
TEST(KestrelCommandLine, TheNetworkCommandSaysWhereThePcReachesTheServer) {
  TempFolder temp;
  const int port = FreePortRun(9);
  ASSERT_GT(port, 0);
  temp.Write("script.txt", "wait 300\ntap Cross\nwait 300\n");
  temp.Write("box/console.ini", "ftp_port = " + std::to_string(port) + "\nftp_passive_ports = " +
                                    std::to_string(port + 1) + "-" + std::to_string(port + 8) + "\n");
  temp.Write("box/mass/APPS/KESTREL.CNF", "CNF_version = 3\r\nLK_Cross_E1 = MISC/PS2Net\r\n");
  const std::string command = "--console box --boot mass:/APPS/KESTREL.ELF --headless --script script.txt";
  const ProcessResult free = Kestrel(command, temp.path);
  EXPECT_EQ(free.exitCode, 0) << free.output;
  ExpectSaid(free, "kestrel: FTP server for this PC: ftp://127.0.0.1:" + std::to_string(port) + "\n");
  // Another program holds the control port (a listener the shell keeps for the run).
  const ProcessResult taken = Kestrel(command, temp.path,
                                      "python3 -c 'import socket,subprocess,sys; s=socket.socket(); "
                                      "s.bind((\"127.0.0.1\"," + std::to_string(port) + ")); s.listen(1); "
                                      "sys.exit(subprocess.call(sys.argv[1:]))'");
  EXPECT_EQ(taken.exitCode, 0) << taken.output;
  ExpectSaid(taken, "kestrel: the FTP server cannot be reached from this PC: 127.0.0.1:" +
                              std::to_string(port) + " is in use by another program (choose another ftp_port in "
                              "console.ini)\n");
  EXPECT_EQ(taken.output.find("cannot forward"), std::string::npos) << taken.output;  // one line, not one per port
}

// A start killed while it makes the images (here by the file-size limit, whose signal
// ends the process at the card's first large write) leaves no image half made, and the
// next start makes them whole.
TEST(KestrelCommandLine, AStartKilledWhileMakingImagesLeavesNoHalfImage) {
  TempFolder temp;
  temp.Write("script.txt", "wait 100\n");
  const ProcessResult killed = Kestrel("--console box --headless --script script.txt", temp.path, "ulimit -f 64;");
  EXPECT_NE(killed.exitCode, 0) << killed.output;
  EXPECT_TRUE(std::filesystem::exists(temp / "box/console.ini"));
  EXPECT_FALSE(std::filesystem::exists(temp / "box/mc0.ps2"));
  const ProcessResult next = Kestrel("--console box --headless --script script.txt", temp.path);
  EXPECT_EQ(next.exitCode, 0) << next.output;
  ExpectSaid(next, "kestrel: made the missing console images in box: mc0.ps2, mc1.ps2, hdd.img\n");
  EXPECT_EQ(std::filesystem::file_size(temp / "box/mc0.ps2"), 8650752u);
  EXPECT_FALSE(std::filesystem::exists(temp / "box/mc0.ps2.new"));
  EXPECT_EQ(Kestrel("card box/mc0.ps2 check", temp.path).exitCode, 0);
}

}  // namespace
