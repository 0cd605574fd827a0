#include "main/startup/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/clock.h"
#include "main/platform/fileio.h"
#include "main/platform/libkbd.h"
#include "main/platform/libpad.h"
#include "tests/support/display_fixture.h"

namespace {

struct InputTest : DisplayFixture {
  void SetUp() override {
    DisplayFixture::SetUp();
    ASSERT_EQ(SetupPads(), 1);
  }
  // Reads once per millisecond for `millis` ms; the times (since the start) at which
  // `bit` was reported.
  std::vector<int64_t> PressTimes(uint32_t bit, int millis) {
    std::vector<int64_t> times;
    const int64_t start = TimerNow();
    for (int t = 0; t <= millis; ++t) {
      ReadInput();
      if (newPress & bit) times.push_back(TimerNow() - start);
      ConsoleAdvanceClock(1);
    }
    return times;
  }
};

TEST_F(InputTest, PadTypesAndModesAreDecidedAtSetUp) {
  EXPECT_EQ(padPorts[0].padType, kPadTypeAnalog);
  EXPECT_EQ(PadStandinMainMode(0), PAD_MMODE_DUALSHOCK);
  EXPECT_EQ(PadStandinLock(0), PAD_MMODE_LOCK);
  EXPECT_EQ(padPorts[1].padType, kPadTypeUnknown);  // empty port: analog and locked
  EXPECT_EQ(PadStandinMainMode(1), PAD_MMODE_DUALSHOCK);

  PadStandinConnect(1, true, false);  // a digital pad
  ASSERT_EQ(SetupPads(), 1);
  EXPECT_EQ(padPorts[1].padType, kPadTypeDigital);
  EXPECT_EQ(PadStandinMainMode(1), PAD_MMODE_DIGITAL);
  EXPECT_EQ(PadStandinLock(1), 0);
}

TEST_F(InputTest, HeldButtonRepeatsAfter400Then20TimesAt83ThenEvery40) {
  PadStandinSetPressed(0, PAD_DOWN);
  const std::vector<int64_t> times = PressTimes(kButtonDown, 3000);
  // Each repeat fires at the first read after its time has passed.
  std::vector<int64_t> expected = {0, 401};
  for (int i = 0; i < 20; ++i) expected.push_back(expected.back() + 84);
  while (expected.back() + 41 <= 3000) expected.push_back(expected.back() + 41);
  EXPECT_EQ(times, expected);
}

TEST_F(InputTest, NewButtonWhileHoldingReportsOnlyItAndRestartsTheDelay) {
  PadStandinSetPressed(0, PAD_CROSS);
  ReadInput();
  EXPECT_EQ(newPress, kButtonCross);
  ConsoleAdvanceClock(300);
  PadStandinSetPressed(0, PAD_CROSS | PAD_CIRCLE);
  ReadInput();
  EXPECT_EQ(newPress, kButtonCircle);
  ConsoleAdvanceClock(399);
  ReadInput();
  EXPECT_EQ(newPress, 0u);
  ConsoleAdvanceClock(2);
  ReadInput();
  EXPECT_EQ(newPress, kButtonCross | kButtonCircle);
}

TEST_F(InputTest, StickIsReadEverySecondReadAndHidesTheDigitalButtons) {
  PadStandinSetSticks(0, 0, 128, 128, 128);  // left stick fully left
  PadStandinSetPressed(0, PAD_SQUARE);
  std::vector<uint32_t> reads;
  for (int i = 0; i < 6; ++i) {
    ReadInput();
    reads.push_back(newPress);
    ConsoleAdvanceClock(5);
  }
  // The first read (toggle 0) gives the digital buttons, the next the stick, and so on:
  // held changes at every read, so both fire at once each time.
  const std::vector<uint32_t> expected = {kButtonSquare, kLeftStickLeft, kButtonSquare,
                                          kLeftStickLeft, kButtonSquare, kLeftStickLeft};
  EXPECT_EQ(reads, expected);
  EXPECT_EQ(stickAmount, 64);

  struct Case {
    uint8_t lx, ly, rx, ry;
    uint32_t button;
    int amount;
  };
  const Case cases[] = {
      {128, 128, 255, 128, kRightStickRight, 64}, {128, 128, 191, 128, kRightStickRight, 0},
      {128, 128, 128, 10, kRightStickUp, 54},     {128, 200, 128, 128, kLeftStickDown, 9},
      {250, 128, 0, 128, kRightStickLeft, 64},    // right stick first
      {65, 190, 128, 128, 0, 0},                  // inside the dead zone
  };
  PadStandinSetPressed(0, 0);
  for (const Case& c : cases) {
    PadStandinSetSticks(0, c.lx, c.ly, c.rx, c.ry);
    ResetInputState();
    padPorts[0].padType = kPadTypeAnalog;
    ReadInput();  // digital read
    ReadInput();  // stick read
    EXPECT_EQ(newPress, c.button);
    EXPECT_EQ(stickAmount, c.amount);
  }
}

TEST_F(InputTest, KeyboardStandsInForTheController) {
  ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
  ASSERT_EQ(PS2KbdInit(), 1);
  struct Case {
    const char* keys;  // characters, special keys as escape + code
    int swap;
    uint32_t button;
  };
  const Case cases[] = {
      {"\n", 0, kButtonCircle},       {" ", 0, kButtonCross},    {"\n", 1, kButtonCross},
      {" ", 1, kButtonCircle},        {"\x1B\x1B", 0, kButtonTriangle},  // Escape
      {"\x1B", 0, kButtonTriangle},   // escape with no second character is 256 + 27
      {"\x1B\x01", 0, kButtonL1},     {"\x1B\x0C", 0, kButtonR1},  // F1, F12
      {"\x1B\x23", 0, kButtonSelect}, {"\x1B\x26", 0, kButtonStart},
      {"\x1B\x2C", 0, kButtonUp},     {"\x1B\x28", 0, kButtonCross},  // Page Down
      {"w", 0, kButtonUp},            {"j", 0, kButtonSquare},   {"8", 0, kButtonR3},
      {"q", 0, 0},                    {"\x1B\x63", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    swapKeys = c.swap;
    KbdStandinType(c.keys);
    newPress = 0;
    EXPECT_EQ(ReadInput(), c.button != 0 ? 1 : 0);
    EXPECT_EQ(newPress, c.button);
    EXPECT_EQ(KbdStandinBuffered(), 0);
  }
  CurrentSettings().USBKBD_USED = 0;
  KbdStandinType("\n");
  EXPECT_EQ(ReadKeyboard(), 0);
  PS2KbdClose();
}

TEST_F(InputTest, PcKeyEventsGoThroughTheDriversMaps) {
  ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
  ASSERT_EQ(PS2KbdInit(), 1);
  KbdStandinKeyDown(0x29, 0);  // Escape
  ReadInput();
  EXPECT_EQ(newPress, kButtonTriangle);
  KbdStandinKeyDown(0x28, 0);  // Enter
  ReadInput();
  EXPECT_EQ(newPress, kButtonCircle);
  KbdStandinKeyDown(0x5A, 0);  // keypad 2: Down, as the arrow key
  ReadInput();
  EXPECT_EQ(newPress, kButtonDown);
  KbdStandinKeyDown(0x04, kKbdShift);  // A
  char c = 0;
  ASSERT_EQ(PS2KbdRead(&c), 1);
  EXPECT_EQ(c, 'A');
  PS2KbdClose();
}

TEST_F(InputTest, KeyMapsArriveThroughTheDeviceControls) {
  ASSERT_EQ(Ps2KbdStart(0, nullptr), 0);
  const int fd = fioOpen("usbkbd:dev", FIO_O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> maps(1536, 0);
  maps[0x04] = 'k';              // plain map: the A key types k
  maps[768 + 0x05] = 1;          // special map: the B key is F1
  EXPECT_EQ(fioIoctl(fd, 4, maps.data()), 0);
  EXPECT_EQ(fioIoctl(fd, 7, maps.data() + 768), 0);
  EXPECT_EQ(fioIoctl(fd, 5, maps.data() + 1024), 0);
  EXPECT_EQ(fioIoctl(fd, 6, maps.data() + 1280), 0);
  fioClose(fd);
  EXPECT_EQ(KbdStandinMap(0)[0x04], 'k');
  EXPECT_EQ(KbdStandinMap(1)[0x05], 1);
  ASSERT_EQ(PS2KbdInit(), 1);
  KbdStandinKeyDown(0x04, 0);
  ReadInput();
  EXPECT_EQ(newPress, kButtonCircle);
  KbdStandinKeyDown(0x05, 0);
  ReadInput();
  EXPECT_EQ(newPress, kButtonL1);
  PS2KbdClose();
}

TEST_F(InputTest, ClockCountsMillisecondsAcrossTimerOverflows) {
  TimerStart();
  EXPECT_EQ(TimerNow(), 0);
  ConsoleAdvanceClock(113);  // 113 x 576 = 65088 ticks: just below one overflow
  EXPECT_EQ(TimerNow(), 113);
  ConsoleAdvanceClock(1);
  EXPECT_EQ(TimerNow(), 114);
  ConsoleAdvanceClock(3600 * 1000);  // an hour in one step: every overflow counted
  EXPECT_NEAR(static_cast<double>(TimerNow()), 3600114.0, 1.0);
  ConsoleAdvanceClock(5 * 3600 * 1000);  // hours later the clock still moves by single milliseconds
  const int64_t late = TimerNow();
  ConsoleAdvanceClock(1);
  EXPECT_EQ(TimerNow(), late + 1);
  TimerStart();
  EXPECT_EQ(TimerNow(), 0);
  TimerStop();
  ConsoleAdvanceClock(50);
  EXPECT_EQ(TimerNow(), 0);
}

}  // namespace
