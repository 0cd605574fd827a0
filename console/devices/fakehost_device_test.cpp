/*
 * Starts the fakehost module with a folder as its argument and checks that host: names then open
 * that folder's files on another device, while a name leading out of the folder is not found.
 */
#include <gtest/gtest.h>

#include "console/devices/host_folder_device.h"
#include "console/iop/iomanager.h"
#include "console/iop/iop_model.h"
#include "main/platform/filexio.h"
#include "main/platform/sifrpc.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(Fakehost, ServesHostFromTheProgramsFolderOnAnotherDevice) {
  TempFolder temp;
  IomanReset();
  temp.Write("part/dir/DATA.TXT", "data");
  temp.Write("part/OUTSIDE.TXT", "outside");
  HostFolderDevice partition;
  partition.name = "tst";
  partition.unitFolders = {temp / "part"};
  ASSERT_EQ(AddHostFolderDevice(partition), 0);
  const std::vector<unsigned char> image = MakeIopModuleImage("fakehost");
  const char folder[] = "tst:/dir";
  int result = -1;
  // sizeof counts the closing zero, so the module receives a complete string.
  ASSERT_GT(SifExecModuleBuffer(image.data(), image.size(), sizeof folder, folder, &result), 0);

  char buffer[16] = {};
  const int fd = fileXioOpen("host:DATA.TXT", FIO_O_RDONLY);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(fileXioRead(fd, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "data");
  fileXioClose(fd);
  EXPECT_GT(fileXioOpen("host:sub\\..\\DATA.TXT", FIO_O_RDONLY), 0);
  // The file does exist one level up, so the error comes from refusing the path and not from a
  // missing file.
  EXPECT_EQ(fileXioOpen("host:..\\OUTSIDE.TXT", FIO_O_RDONLY), -IO_ENOENT);
  IomanReset();
}

}  // namespace
