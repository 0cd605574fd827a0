#include "console/iop/elf_loader_model.h"

#include <gtest/gtest.h>

#include "main/platform/ee_memory.h"
#include "tests/support/console_fixture.h"
#include "tests/support/fake_device.h"

namespace {

struct ElfLoaderModelTest : ConsoleFixture {};

// A disc directory may give a file any size: one larger than EE memory is refused as not
// loadable before anything is allocated for it.
TEST_F(ElfLoaderModelTest, AFileLargerThanEeMemoryIsNotRead) {
  FakeDevice disc("fakecd");
  ASSERT_EQ(disc.Register(), 0);
  disc.files["0:BIG.ELF"] = "";
  disc.files["0:EXACT.ELF"] = std::string(kEeMemorySize, 'e');
  static int claimed = 0;
  disc.ops.lseek = [](iop_file_t*, int, int whence) { return whence == FIO_SEEK_END ? claimed : 0; };
  std::vector<unsigned char> bytes;
  claimed = 0x7FFFFFF0;
  EXPECT_EQ(ReadDeviceFile("fakecd:BIG.ELF", &bytes), -IO_EFBIG);
  EXPECT_TRUE(bytes.empty());
  claimed = static_cast<int>(kEeMemorySize) + 1;
  EXPECT_EQ(ReadDeviceFile("fakecd:BIG.ELF", &bytes), -IO_EFBIG);
  disc.ops.lseek = FakeDevice::DoLseek;
  EXPECT_EQ(ReadDeviceFile("fakecd:EXACT.ELF", &bytes), 0);  // as large as EE memory: read
  EXPECT_EQ(bytes.size(), kEeMemorySize);
}

}  // namespace
