#include "main/launch/play_disc.h"

#include <gtest/gtest.h>

#include "console/devices/disc_standin.h"
#include "console/ee/ee_debug_log.h"
#include "console/ee/ee_memory.h"
#include "main/launch/disc_check.h"
#include "main/launch/disc_probe_client.h"
#include "main/launch/disc_types.h"
#include "main/launch/rom_programs.h"
#include "main/launch/system_cnf.h"
#include "main/platform/fileio.h"
#include "main/platform/libcdvd.h"
#include "main/startup/startup.h"
#include "tests/support/console_fixture.h"
#include "tests/support/elf_builder.h"
#include "tests/support/iso_image.h"

namespace {

// The disc types and the probe client keep their state between tests, so SetUp resets them; the
// debug log is emptied because tests search it and count its entries.
struct PlayDiscTest : ConsoleFixture {
  int images = 0;
  void SetUp() override {
    ConsoleFixture::SetUp();
    rawType = previousRawType = shownType = -1;
    ResetDiscProbeClient();
    EeDebugClear();
  }
  // Puts a disc of these files (name -> content) into the drive.
  void InsertDisc(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& type = "auto", bool esrMarker = false) {
    // The counter gives each disc its own folder and image, so changing discs within a test does
    // not overwrite an earlier image.
    const std::string folder = temp / ("disc" + std::to_string(++images));
    std::filesystem::create_directories(folder);
    for (const auto& [path, content] : files) temp.Write("disc" + std::to_string(images) + "/" + path, content);
    const std::string image = folder + ".iso";
    ASSERT_TRUE(MakeIsoImage(folder, image));
    // The marker goes into the finished image, 37 bytes into the 2048-byte sector 14, at offset
    // 28709.
    if (esrMarker) PatchImage(image, 14 * 2048 + 37, "+NSR");
    ASSERT_EQ(DiscInsert(image, type), 0);
  }
  // Runs PS2Disc: the started program's path and arguments, or the message.
  std::string Play() {
    ClearProgramStart();
    statusMessage[0] = '\0';
    try {
      PlayDisc();
    } catch (const ProgramEnded& ended) {
      std::string text = LastProgramStart().path;
      for (const std::string& a : LastProgramStart().arguments) text += " [" + a + "]";
      return text;
    }
    return statusMessage;
  }
  static void WriteCard(const char* path, const std::string& bytes) {
    // Both folders are made on every call and the results ignored, so one that exists already does
    // no harm. A path outside /BOOT needs its folder made by the test.
    fioMkdir("mc0:/BOOT");
    fioMkdir("mc1:/BOOT");
    const int fd = fioOpen(path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GE(fd, 0);
    fioWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    fioClose(fd);
  }
};

TEST_F(PlayDiscTest, Ps2DiscStartsItsBoot2ProgramThroughTheLoader) {
  InsertDisc({{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_200.01;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n"},
              {"SLUS_200.01", ElfBuilder::Simple("GAME").Build()}});
  EXPECT_EQ(Play(), "cdrom0:\\SLUS_200.01;1 [cdrom0:\\SLUS_200.01;1]");
  ASSERT_EQ(LastProgramStart().segments.size(), 1u);
  EXPECT_TRUE(LastProgramStart().segments[0].matchesFile);
  EXPECT_STREQ(systemCnf.version, "1.00");
  EXPECT_STREQ(systemCnf.videoMode, "NTSC");
}

// The first two programs fail the ELF check with -1. The third gets 0, because disc: is a form the
// check does not handle, and so the other message.
TEST_F(PlayDiscTest, Ps2DiscWhoseProgramIsMissingOrBroken) {
  InsertDisc({{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_200.01;1\n"}});
  EXPECT_EQ(Play(), "This file isn't an ELF: cdrom0:\\SLUS_200.01;1.");
  InsertDisc({{"SYSTEM.CNF", "BOOT2 = cdfs:/X.ELF\n"}});  // a form the ELF check handles
  EXPECT_EQ(Play(), "This file isn't an ELF: cdfs:/X.ELF.");
  InsertDisc({{"SYSTEM.CNF", "BOOT2 = disc:X.ELF\n"}});
  EXPECT_EQ(Play(), "disc:X.ELF is Not Found.");
}

TEST_F(PlayDiscTest, Ps1DiscsStartThePs1Driver) {
  InsertDisc({{"SYSTEM.CNF", "BOOT = cdrom0:\\SLUS_000.01;1\n"}});
  EXPECT_EQ(Play(), "rom0:PS1DRV [cdrom0:\\SLUS_000.01;1] [???]");
  // The three discs without a start-up file.
  InsertDisc({{"PSXMYST/MYST.CCS", "x"}});
  EXPECT_EQ(Play(), "rom0:PS1DRV [SLPS_000.24] [???]");
  InsertDisc({{"CDROM/LASTPHOT/ALL_C.NBN", "x"}});
  EXPECT_EQ(Play(), "rom0:PS1DRV [SLPS_000.65] [???]");
  InsertDisc({{"PSX.EXE", "x"}});
  EXPECT_EQ(Play(), "rom0:PS1DRV [???] [???]");
}

// The number is the low byte of rawType in hexadecimal, so 0x14 is type 20. That disc has a
// start-up file without a boot line, which sends PlayDisc on to the disc type.
TEST_F(PlayDiscTest, OtherDiscsGiveTheirMessages) {
  ASSERT_EQ(DiscInsert("", "audiocd"), 0);
  EXPECT_EQ(Play(), "CDDA Failed");
  InsertDisc({{"README.TXT", "data"}});
  EXPECT_EQ(Play(), "PS2Disc => Failed CDVD 0x00");
  InsertDisc({{"SYSTEM.CNF", "VER = 1.00\n"}}, "ps2dvd");  // a game disc that names no program
  EXPECT_EQ(Play(), "PS2Disc => Failed CDVD 0x14");
}

// PlayDisc uses the configured path only when LK_Set is nonzero and the path is not empty;
// otherwise it launches mc:/BOOT/ESR.ELF.
TEST_F(PlayDiscTest, EsrDiscStartsTheEsrProgram) {
  WriteCard("mc1:/BOOT/ESR.ELF", ElfBuilder::Simple("ESR").Build());
  InsertDisc({{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}}, "auto", true);
  EXPECT_EQ(Play(), "mc1:/BOOT/ESR.ELF [mc1:/BOOT/ESR.ELF]");  // mc:/ tries mc0 first
  WriteCard("mc0:/BOOT/OTHER.ELF", ElfBuilder::Simple("OTHER").Build());
  Settings& s = CurrentSettings();
  std::snprintf(s.LK_Path[kKeyEsr], kPathSize, "mc0:/BOOT/OTHER.ELF");
  s.LK_Set[kKeyEsr] = 1;
  EXPECT_EQ(Play(), "mc0:/BOOT/OTHER.ELF [mc0:/BOOT/OTHER.ELF]");
}

// The start-up file is read before the disc type is looked at, so the marker has no say in the
// start even though CheckDisc reports it.
TEST_F(PlayDiscTest, EsrMarkedGameDvdStillStartsThroughItsStartUpFile) {
  InsertDisc({{"SYSTEM.CNF", "BOOT2 = cdrom0:\\GAME.ELF;1\n"}, {"GAME.ELF", ElfBuilder::Simple("G").Build()}},
             "ps2dvd", true);
  EXPECT_EQ(CheckDisc(), kDiscEsrOn);
  EXPECT_EQ(Play(), "cdrom0:\\GAME.ELF;1 [cdrom0:\\GAME.ELF;1]");
}

// LaunchPath leads back into PlayDisc while the outer call still runs. The inner call finds the
// playing flag set and only writes the message; 0xFE is 254, the type named Video DVD.
TEST_F(PlayDiscTest, EsrProgramNamingTheDiscCommandDoesNotLoop) {
  InsertDisc({{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}}, "auto", true);
  Settings& s = CurrentSettings();
  std::snprintf(s.LK_Path[kKeyEsr], kPathSize, "misc/ps2disc");
  s.LK_Set[kKeyEsr] = 1;
  EXPECT_EQ(Play(), "PS2Disc => Failed CDVD 0xFE");
  statusMessage[0] = '\0';
  EXPECT_EQ(Play(), "PS2Disc => Failed CDVD 0xFE");  // and the command works again after
}

TEST_F(PlayDiscTest, CheckDiscProbesEachDvdOncePerInsertion) {
  InsertDisc({{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}}, "auto", true);
  EXPECT_EQ(CheckDisc(), kDiscEsrOff);
  EXPECT_STREQ(DiscTypeName(shownType), "ESR DVD (off)");
  EXPECT_EQ(CheckDisc(), kDiscEsrOff);  // same answer: no new probe, the label stays
  InsertDisc({{"SYSTEM.CNF", "BOOT2 = cdrom0:\\X;1\n"}}, "ps2dvd", true);
  EXPECT_EQ(CheckDisc(), kDiscEsrOn);
  const std::string log = EeDebugText();
  size_t probes = 0;
  // A probe logs one line, so two lines for three checks with a disc inserted show one probe per
  // disc.
  for (size_t at = log.find("Check_ESR_Disc => 1"); at != std::string::npos; at = log.find("Check_ESR_Disc", at + 1))
    ++probes;
  EXPECT_EQ(probes, 2u);
  DiscEject();
  EXPECT_EQ(CheckDisc(), SCECdINoD);
}

// The kind is 2 for a BOOT2 value, 1 for BOOT and 0 for neither. Repeated BOOT2 lines are joined,
// so A and B give AB, and a version keeps 9 characters: 1.234567890123 becomes 1.2345678.
TEST(SystemCnf, ParsesTheStartUpFile) {
  const struct {
    std::string text;
    int kind;
    const char* boot;
    const char* boot2;
    const char* version;
  } cases[] = {
      {"BOOT2 = cdrom0:\\SLUS_200.01;1\r\nVER = 1.00\r\n", 2, "???", "cdrom0:\\SLUS_200.01;1", "1.00"},
      {"BOOT = cdrom0:\\SLUS_000.01;1", 1, "cdrom0:\\SLUS_000.01;1", "", "???"},  // no line end
      {"BOOT2 = A\nBOOT2 = B\n", 2, "???", "AB", "???"},                          // appended
      {"boot2 = x\nVER = 1.234567890123\n", 0, "???", "", "1.2345678"},           // case matters; 9
      {"# comment\n\nBOOT2=\n", 0, "???", "", "???"},
      {"", 0, "???", "", "???"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The parser takes a writable buffer, so it works on a copy of the constant table entry.
    std::string text = c.text;
    EXPECT_EQ(ParseSystemCnf(text.data()), c.kind);
    EXPECT_STREQ(systemCnf.boot, c.boot);
    EXPECT_STREQ(systemCnf.boot2, c.boot2);
    EXPECT_STREQ(systemCnf.version, c.version);
  }
  std::string longValue = "BOOT2 = " + std::string(5000, 'x');
  ParseSystemCnf(longValue.data());
  EXPECT_EQ(std::strlen(systemCnf.boot2), 1024u);
}

// The 1048576 spaces push the file over 1 MiB, and it is refused although its BOOT2 line comes
// first. PSX.EXE, which starts the PS1 driver on a disc without a start-up file, must not take
// over either.
TEST_F(PlayDiscTest, OversizedStartUpFileStartsNothing) {
  InsertDisc({{"SYSTEM.CNF", "BOOT2 = cdrom0:\\X;1\n" + std::string(1 << 20, ' ')}, {"PSX.EXE", "x"}});
  EXPECT_EQ(ReadSystemCnf(), kDiscKindNone);
  EXPECT_EQ(Play(), "PS2Disc => Failed CDVD 0x12");
}

// A name does not make a type recognised: 22 has a label of its own and is still refused.
TEST(DiscTypes, NamesAndRecognition) {
  EXPECT_STREQ(DiscTypeName(0), "!");
  EXPECT_STREQ(DiscTypeName(22), "ESR DVD (on)");
  EXPECT_STREQ(DiscTypeName(254), "Video DVD");
  EXPECT_STREQ(DiscTypeName(99), "!");
  for (int code : {16, 17, 18, 19, 20, 253, 254}) EXPECT_TRUE(DiscTypeRecognised(code)) << code;
  for (int code : {0, 1, 5, 15, 21, 22, 252, 255}) EXPECT_FALSE(DiscTypeRecognised(code)) << code;
}

}  // namespace

namespace {

// StartDvdPlayer takes the folder's region letter from romVersion[4], so ReadRomVersion has to run
// first. With nothing on mc0 the player is found on mc1, and a card player goes ahead of the ROM
// one.
TEST_F(PlayDiscTest, VideoDvdStartsTheMemoryCardPlayerOfTheRegion) {
  ReadRomVersion();  // region A: the player's folder is BAEXEC-DVDPLAYER
  fioMkdir("mc1:/BAEXEC-DVDPLAYER");
  WriteCard("mc1:/BAEXEC-DVDPLAYER/dvdplayer.elf", ElfBuilder::Simple("DVD").Build());
  InsertDisc({{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}});
  EXPECT_EQ(Play(),
            "moduleload [-m rom0:SIO2MAN] [-m rom0:MCMAN] [-m rom0:MCSERV] "
            "[-x mc1:/BAEXEC-DVDPLAYER/dvdplayer.elf]");
}

// FindDvdRegionLetter gives -1 and neither card has a player, so the last branch of StartDvdPlayer
// writes the message.
TEST_F(PlayDiscTest, VideoDvdWithoutAnyPlayer) {
  ReadRomVersion();
  InsertDisc({{"VIDEO_TS/VIDEO_TS.IFO", "ifo"}});
  EXPECT_EQ(Play(), "PS2Disc => Failed CDVD 0xFE");  // no ROM player module, no card player
  EXPECT_NE(EeDebugText().find("Check_ESR_Disc => 0"), std::string::npos);
}

TEST(RomPlayerArguments, FollowTheRegionLetter) {
  char arguments[3][32];
  BuildRomPlayerArguments('E', arguments);
  EXPECT_STREQ(arguments[0], "-k rom1:EROMDRVE");
  EXPECT_STREQ(arguments[1], "-m erom0:UDFIO");
  EXPECT_STREQ(arguments[2], "-x erom0:DVDPLE");
  BuildRomPlayerArguments('\0', arguments);
  EXPECT_STREQ(arguments[0], "-k rom1:EROMDRV");
  EXPECT_STREQ(arguments[2], "-x erom0:DVDELF");
}

}  // namespace
