/*
 * Checks the "hdd" driver from outside, on a disk image. The tests call it through iomanX, then
 * compare the result codes, the collected console text and the sectors found on the image.
 * HddImageTest cases choose their own disk or arguments before starting the driver, while
 * ApaDevice cases begin with a formatted 40 GB disk and a running driver. Damage is written
 * straight to the image, behind the driver's back, so a test that does this must call Restart
 * before it expects the driver to act on the new content.
 */
#include "iop/apadisk/apadisk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/clock.h"
#include "console/iop/poweroff_iop.h"
#include "iop/platform/loadcore.h"
#include "iop/apadisk/apa_cache.h"
#include "iop/apadisk/apa_journal.h"
#include "tests/support/hdd_image.h"

namespace {

// Searches the whole console text collected so far, so an earlier occurrence matches too. Call
// IopConsoleClear first when the same message may already have been printed.
bool Printed(const std::string& text) { return IopConsoleText().find(text) != std::string::npos; }

// Sends the request to unit 0 and hands back the result unchanged, so a test can compare it with a
// negative -IO_ code or a positive value such as a sector count.
int Devctl(int cmd, void* arg = nullptr, unsigned arglen = 0, void* buf = nullptr, unsigned buflen = 0) {
  return iomanX_devctl("hdd0:", cmd, arg, arglen, buf, buflen);
}

// Reads or rewrites one header of the image directly.
ApaHeader ReadHeader(uint32_t sector) {
  // A header takes two sectors. The helper returns a value, so it can use EXPECT but not ASSERT,
  // which needs a void function; after a failed read the test goes on with whatever is in the
  // buffer.
  uint8_t bytes[kApaHeaderSize];
  EXPECT_EQ(ApaReadSectors(ImageDisk(), sector, 2, bytes), 0);
  ApaHeader header;
  ApaHeaderFromBytes(bytes, header);
  return header;
}
// The target sector is the header's own start field, so a test that changes start also changes
// where the header lands. With fixChecksum false the old checksum stays in place and no longer
// matches the altered fields, which is how a damaged header is made.
void WriteHeader(ApaHeader header, bool fixChecksum = true) {
  if (fixChecksum) ApaSetChecksum(header);
  uint8_t bytes[kApaHeaderSize];
  ApaHeaderToBytes(header, bytes);
  ASSERT_EQ(ApaWriteSectors(ImageDisk(), header.start, 2, bytes), 0);
}

// Follows one disk from unformatted to ready. Status 1 means no valid partition table and 0 means
// usable; the format switches the running driver from one to the other without a restart.
TEST_F(HddImageTest, StartsOnAnUnformattedDiskAndFormatsIt) {
  Attach(kDisk40G);
  ASSERT_EQ(StartDriver(), 0);
  // The driver's own defaults are 1 open partition and 3 buffers, as ModuleArguments shows, so the
  // 4 and 20 here come from the arguments StartDriver passes when the test gives none.
  EXPECT_TRUE(Printed("apadisk: max open = 4, 20 buffers\n"));
  // 0x04a8b570 is 78165360, the total that the device control returns below. The maximum partition
  // size 0x200000 sectors is 1 GiB.
  EXPECT_TRUE(Printed("apadisk: disk0: 0x04a8b570 sectors, max 0x00200000\n"));
  EXPECT_TRUE(Printed("apadisk: checking log...\n"));
  // An unformatted disk holds no header at all (no valid checksum), so it is not
  // reported as a table of a newer version.
  EXPECT_FALSE(Printed("apadisk: Error: invalid partition table or version newer than I know.\n"));
  EXPECT_TRUE(Printed("apadisk: drive status 1, format version 00000000\n"));
  EXPECT_TRUE(Printed("apadisk: driver start.\n"));
  EXPECT_EQ(Devctl(kApaDevctlStatus), 1);
  EXPECT_EQ(iomanX_open("hdd0:__mbr", FIO_O_RDONLY), -IO_ENODEV);
  EXPECT_EQ(Devctl(kApaDevctlTotalSectors), 78165360);
  EXPECT_EQ(Devctl(kApaDevctlMaxSectors), 0x200000);
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  EXPECT_EQ(Devctl(kApaDevctlStatus), 0);
  EXPECT_EQ(Devctl(kApaDevctlFormatVersion), 2);
  // The device has units 0 and 1, so unit 2 is refused as not existing.
  EXPECT_EQ(iomanX_format("hdd2:", nullptr, nullptr, 0), -IO_ENXIO);

  // Restarted on the formatted image, the disk is ready at once.
  IopConsoleClear();
  // The console was cleared just before, so the status line can only come from this second start.
  Restart();
  EXPECT_TRUE(Printed("apadisk: drive status 0, format version 00000002\n"));
}

// A missing disk and a missing ATA driver differ: without a disk the device is registered and
// reports status 3, while a failed ATA initialization leaves no "hdd" device at all.
TEST_F(HddImageTest, WithoutADiskOrAtaDriver) {
  ASSERT_EQ(StartDriver(), 0);
  EXPECT_EQ(Devctl(kApaDevctlStatus), 3);
  EXPECT_EQ(iomanX_open("hdd0:+A,128M", FIO_O_RDWR | FIO_O_CREAT), -IO_ENODEV);
  // Takes out the device of the first start. Otherwise the lookup at the end would find that one
  // and say nothing about the failed start.
  DelDrv("hdd");
  AtaSetDriverFailing(true);
  EXPECT_EQ(StartDriver(), MODULE_RESIDENT_END);
  AtaSetDriverFailing(false);
  EXPECT_TRUE(Printed("apadisk: Error: ata initialization failed.\n"));
  EXPECT_EQ(iomanX_GetDevice("hdd"), nullptr);
}

TEST_F(HddImageTest, ModuleArguments) {
  // An option without its value ends the start with the usage text, and the module does not stay
  // loaded.
  EXPECT_EQ(StartDriver({"-o"}), MODULE_NO_RESIDENT_END);
  EXPECT_TRUE(Printed("apadisk: Error: Usage: hdd_driver [-o <maxOpen>] [-n <maxcache>] [-r]\n"));
  EXPECT_EQ(StartDriver({"-x", "-o", "40", "-n", "2"}), 0);  // out-of-range values keep the defaults
  EXPECT_TRUE(Printed("apadisk: max open = 1, 3 buffers\n"));
  DelDrv("hdd");
  // The first word that is not an option ends the parsing: "-o 5" after "stop" has no effect and
  // the maximum stays 2.
  EXPECT_EQ(StartDriver({"-o", "2", "stop", "-o", "5"}), 0);
  EXPECT_TRUE(Printed("apadisk: max open = 2, 3 buffers\n"));
}

// The handler that answers here was registered by the driver's start, so the message shows both
// that it was registered and that it ran.
TEST_F(HddImageTest, PowerOffFlushesTheCache) {
  Attach(kDisk8G);
  ASSERT_EQ(StartDriver(), 0);
  IopRunPowerOffHandlers();
  EXPECT_TRUE(Printed("hdd flush cache\n"));
}

// Fixture for tests that need a ready disk. After the format the five system partitions fill
// sectors 0 to 0x3FFFFF: "__mbr" at 0, "__net" at 0x40000, "__system" at 0x80000, "__sysconf" at
// 0x100000 and "__common" at 0x200000. The first partition a test creates therefore starts at
// 0x400000, and after one of 128M (0x40000 sectors) the next starts at 0x440000. Many expected
// numbers below rest on this layout.
struct ApaDevice : HddImageTest {
  void SetUp() override {
    HddImageTest::SetUp();
    FormatAndStart(kDisk40G);
  }
};

// A name needs 1 to 32 characters, and spaces before the name or the size are skipped. The size
// must be one the driver offers: 100M is refused although it would fit on the disk.
TEST_F(ApaDevice, PathsNamesAndSizes) {
  struct Case {
    const char* path;
    int result;
  } cases[] = {
      {"hdd0:", -IO_EINVAL},
      {"hdd0:   ", -IO_EINVAL},
      {"hdd0:,128M", -IO_EINVAL},
      {"hdd0:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", -IO_EINVAL},  // 33 characters
      {"hdd0:A,100M", -IO_EINVAL},
      {"hdd0:A,64G", -IO_EINVAL},
      {"hdd0:A,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", -IO_EINVAL},
      {"hdd0:ABCDEFGHIJKLMNOPQRSTUVWXYZ012345,128M", 0},  // 32 characters
      {"hdd0:  +LEAD,   256M", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Create(c.path), c.result) << c.path;
  EXPECT_TRUE(Printed("apadisk: Error: Invalid partition size, 100M.\n"));
  iox_stat_t stat;
  // Found without the leading spaces, so they did not become part of the stored name. 256M is
  // 0x80000 sectors of 512 bytes.
  ASSERT_EQ(iomanX_getstat("hdd0:+LEAD", &stat), 0);
  EXPECT_EQ(stat.size, 0x80000u * 512);
}

// The driver runs with four open slots. "+APPS" holds one and the three system partitions take the
// rest, so the next open gives -IO_EMFILE. The two opens that fail in between must not keep a
// slot, or the three that follow would not all succeed.
TEST_F(ApaDevice, OpenCreatesOnceAndCountsSlots) {
  const int fd = iomanX_open("hdd0:+APPS,256M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(iomanX_open("hdd0:+APPS", FIO_O_RDONLY), -IO_EBUSY);
  iox_stat_t stat;
  ASSERT_EQ(iomanX_getstat("hdd0:+APPS", &stat), 0);
  EXPECT_EQ(stat.mode, 0x100u);
  EXPECT_EQ(stat.size, 0x80000u * 512);
  EXPECT_EQ(iomanX_open("hdd0:+NONE", FIO_O_RDONLY), -IO_ENOENT);
  int others[3];
  const char* names[] = {"hdd0:__net", "hdd0:__system", "hdd0:__sysconf"};
  for (int i = 0; i < 3; ++i) ASSERT_GT(others[i] = iomanX_open(names[i], FIO_O_RDONLY), 0);
  EXPECT_EQ(iomanX_open("hdd0:__common", FIO_O_RDONLY), -IO_EMFILE);
  for (int other : others) iomanX_close(other);
  iomanX_close(fd);
}

// Removing and renaming need a partition that exists and is not open; "__common" is refused for
// removal although it is closed. A rename also fails when the new name is taken.
TEST_F(ApaDevice, RemoveAndRenameRules) {
  ASSERT_EQ(Create("hdd0:+A,128M"), 0);
  ASSERT_EQ(Create("hdd0:+B,128M"), 0);
  EXPECT_EQ(iomanX_remove("hdd0:__common"), -IO_EACCES);
  EXPECT_EQ(iomanX_remove("hdd0:+NONE"), -IO_ENOENT);
  EXPECT_EQ(iomanX_rename("hdd0:+A", "hdd0:+B"), -IO_EEXIST);
  EXPECT_EQ(iomanX_rename("hdd0:+NONE", "hdd0:+C"), -IO_ENOENT);
  const int fd = iomanX_open("hdd0:+A", FIO_O_RDONLY);
  EXPECT_EQ(iomanX_remove("hdd0:+A"), -IO_EBUSY);
  EXPECT_EQ(iomanX_rename("hdd0:+A", "hdd0:+C"), -IO_EBUSY);
  iomanX_close(fd);
  // The new name has 32 characters. Unlike a create, which accepts 32, a rename drops the last
  // one, so the lookup below uses the 31-character form.
  ASSERT_EQ(iomanX_rename("hdd0:+A", "hdd0:+ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"), 0);
  iox_stat_t stat;
  EXPECT_EQ(iomanX_getstat("hdd0:+A", &stat), -IO_ENOENT);
  EXPECT_EQ(iomanX_getstat("hdd0:+ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", &stat), 0);  // 31 kept
  EXPECT_EQ(iomanX_remove("hdd0:+B"), 0);
  EXPECT_TRUE(CheckImage().empty());
}

// Whether the new name is free is only known from a whole walk: a walk that ends in
// damage fails the rename instead of counting as "not found".
TEST_F(ApaDevice, ARenameWhoseNameWalkFailsIsRefused) {
  ASSERT_EQ(Create("hdd0:+A,128M"), 0);
  ASSERT_EQ(Create("hdd0:+B,128M"), 0);
  // The last header is that of "+B". The walk meets "+A" before the damage, so the old name is
  // found and only the search for the new name runs into the bad link.
  ApaHeader last = ReadHeader(ReadChain().back().start);
  // "+B" covers 0x440000 to 0x47FFFF, so the link leads to 0x4C0000, beyond its end.
  last.next = last.start + 0x80000;  // forwards, onto sectors that hold no header
  WriteHeader(last);
  Restart();
  EXPECT_EQ(iomanX_rename("hdd0:+A", "hdd0:+C"), -IO_EIO);
  EXPECT_EQ(ReadChain()[5].id, "+A");
}

// A chain cut short with a valid checksum: creating or removing a partition would work
// on the part the walk saw and place a partition over those it did not. Both give -5
// and write nothing.
TEST_F(ApaDevice, ChangesOnAChainThatIsNotWholeWriteNothing) {
  ASSERT_EQ(Create("hdd0:+A,128M"), 0);
  ASSERT_EQ(Create("hdd0:+B,128M"), 0);
  const std::vector<ChainEntry> whole = ReadChain();
  // Five system partitions, then "+A" at index 5 and "+B" at index 6.
  ASSERT_EQ(whole.size(), 7u);
  struct Cut {
    const char* what;
    uint32_t at;  // the header whose next link becomes 0
  } cuts[] = {{"header 0", 0}, {"partition A", whole[5].start}};
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    ApaHeader header = ReadHeader(c.at);
    const uint32_t next = header.next;
    header.next = 0;
    WriteHeader(header);
    Restart();
    // Taken after the restart, so that writes made while the driver starts do not count against
    // the two calls below.
    const uint64_t writes = AtaWriteCount(0);
    EXPECT_EQ(Create("hdd0:+NEW,128M"), -IO_EIO);
    const int removed = iomanX_remove("hdd0:+A");
    // With header 0 cut, the walk ends before it reaches "+A", so the remove reports that it does
    // not exist. With "+A" itself cut, the partition is found and the broken chain is what stops
    // the remove.
    EXPECT_TRUE(c.at == 0 ? removed == -IO_ENOENT : removed == -IO_EIO) << removed;
    EXPECT_EQ(AtaWriteCount(0), writes);
    // Puts the link back before the next case, so that each cut is tested alone and the final
    // comparison with the whole chain can hold.
    header.next = next;
    WriteHeader(header);
  }
  Restart();
  EXPECT_EQ(ReadChain(), whole);
  EXPECT_TRUE(CheckImage().empty());
}

// The descriptor reaches the reserved area, which begins 8 sectors into the partition and is 8184
// sectors long, ending at +0x2000 where the file system starts. Sizes and positions must be
// multiples of 512. A transfer that crosses the end is shortened, and one that begins at the end
// moves nothing.
TEST_F(ApaDevice, ReservedAreaTransfersAndSeeks) {
  const int fd = iomanX_open("hdd0:+R,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_GT(fd, 0);
  char data[1024];
  std::memset(data, 'r', sizeof data);
  EXPECT_EQ(iomanX_write(fd, data, 100), -IO_EINVAL);
  EXPECT_EQ(iomanX_lseek(fd, 8183 * 512, FIO_SEEK_SET), 8183 * 512);
  EXPECT_EQ(iomanX_write(fd, data, 1024), 512);  // cut at the end of the 8184-sector area
  EXPECT_EQ(iomanX_write(fd, data, 512), 0);
  EXPECT_EQ(iomanX_lseek(fd, 8183 * 512, FIO_SEEK_SET), 8183 * 512);
  char back[1024] = {};
  EXPECT_EQ(iomanX_read(fd, back, 1024), 512);
  EXPECT_EQ(std::memcmp(back, data, 512), 0);
  uint8_t sector[512];
  // The last sector of the area is 0x400000 + 8 + 8183 = 0x401FFF, right before the file-system
  // start at 0x402000.
  ASSERT_EQ(ApaReadSectors(ImageDisk(), 0x400000 + 8 + 8183, 1, sector), 0);
  EXPECT_EQ(sector[0], 'r');

  // The rows run in order and build on each other's position: 1024, then +512 gives 1536, then
  // -1536 gives 0. A refused seek must leave the position alone: after the refused -512 from 0,
  // moving by 8184 * 512 still lands exactly on the end. 4190720 is 8185 * 512, one sector too
  // far.
  struct Seek {
    int offset, whence, result;
  } seeks[] = {
      {100, FIO_SEEK_SET, -IO_EINVAL},       {0, FIO_SEEK_END, -IO_EINVAL},
      {4190720, FIO_SEEK_SET, -IO_EINVAL},   {-512, FIO_SEEK_SET, -IO_EINVAL},
      {8184 * 512, FIO_SEEK_SET, 8184 * 512},  // the end of the area itself
      {1024, FIO_SEEK_SET, 1024},            {512, FIO_SEEK_CUR, 1536},
      {-1536, FIO_SEEK_CUR, 0},              {-512, FIO_SEEK_CUR, -IO_EINVAL},
      {8184 * 512, FIO_SEEK_CUR, 8184 * 512}, {512, FIO_SEEK_CUR, -IO_EINVAL},
      {0, 7, 0},
  };
  for (const Seek& s : seeks) EXPECT_EQ(iomanX_lseek(fd, s.offset, s.whence), s.result) << s.offset;
  iomanX_close(fd);

  const int reader = iomanX_open("hdd0:+R", FIO_O_RDONLY);
  EXPECT_EQ(iomanX_write(reader, data, 512), -IO_EACCES);
  iomanX_close(reader);
  // Opened for reading and writing, so the refusal comes from the partition itself and not from
  // the open mode as it did for the reader above.
  const int mbr = iomanX_open("hdd0:__mbr", FIO_O_RDWR);
  EXPECT_EQ(iomanX_write(mbr, data, 512), -IO_EACCES);  // would overwrite the journal
  iomanX_close(mbr);
}

// Expects a sub-partition as an entry of its own, directly after its main partition. Its start is
// 0x400000 + 0x40000 = 0x440000.
TEST_F(ApaDevice, ListsTheChainWithStatus) {
  const int part = iomanX_open("hdd0:+G,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_EQ(iomanX_ioctl2(part, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0), 0);
  iomanX_close(part);
  const int fd = iomanX_dopen("hdd0:");
  ASSERT_GT(fd, 0);
  struct Row {
    std::string name;
    uint32_t mode, attr, size, private0, start;
  };
  std::vector<Row> rows;
  iox_dirent_t entry;
  int rc;
  // A read gives the length of the name, and 0 once the chain is at its end; reading again after
  // that still gives 0.
  while ((rc = iomanX_dread(fd, &entry)) > 0) {
    EXPECT_EQ(rc, static_cast<int>(std::strlen(entry.name)));
    rows.push_back({entry.name, entry.stat.mode, entry.stat.attr, entry.stat.size, entry.stat.private_0,
                    entry.stat.private_5});
  }
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(iomanX_dread(fd, &entry), 0);
  iomanX_dclose(fd);
  ASSERT_EQ(rows.size(), 7u);
  const char* names[] = {"__mbr", "__net", "__system", "__sysconf", "__common", "+G", "+G"};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].name, names[i]);
  EXPECT_EQ(rows[0].mode, 1u);
  EXPECT_EQ(rows[4].size, 0x200000u * 512);
  EXPECT_EQ(rows[5].private0, 1u);  // one sub-partition
  EXPECT_EQ(rows[6].attr, 1u);      // the sub-partition, under its main partition's name
  EXPECT_EQ(rows[6].private0, 1u);  // its number
  EXPECT_EQ(rows[6].start, 0x440000u);

  // A folder read on a partition descriptor is refused by the driver.
  iop_device_t* device = iomanX_GetDevice("hdd");
  // Calls the driver's operations directly with a file built by hand, so the answer is the
  // driver's own and not one of the I/O manager.
  iop_file_t file{FIO_O_RDONLY, 0, device, nullptr};
  ASSERT_EQ(device->ops->open(&file, "+G", FIO_O_RDONLY, 0), 0);
  EXPECT_EQ(device->ops->dread(&file, &entry), -IO_ENOTDIR);
  device->ops->close(&file);
}

TEST_F(ApaDevice, GetstatGivesTheHeader) {
  // Pinned so that the creation time can be compared byte for byte. The clock is released right
  // after the create, before an assertion could end the test.
  ConsolePinRtc(1700000000);
  ASSERT_EQ(Create("hdd0:+S,1G"), 0);
  ConsoleFollowHostRtc();
  iox_stat_t stat;
  ASSERT_EQ(iomanX_getstat("hdd0:+S", &stat), 0);
  EXPECT_EQ(stat.mode, 0x100u);
  EXPECT_EQ(stat.attr, 0u);
  EXPECT_EQ(stat.size, 0x40000000u);
  EXPECT_EQ(stat.hisize, 0u);
  EXPECT_EQ(stat.private_5, 0x400000u);
  // Second, minute, hour, day, month and a 16-bit little-endian year, after one unused byte:
  // 07:13:20 on 15 November 2023 (0x07E7). The pinned time is 22:13:20 UTC on the 14th, so the
  // stamp is in UTC+9, Japan time.
  const uint8_t created[8] = {0, 20, 13, 7, 15, 11, 0xE7, 0x07};
  EXPECT_EQ(std::memcmp(stat.ctime, created, 8), 0);
  EXPECT_EQ(std::memcmp(stat.mtime, created, 8), 0);
}

// Sizes of 4 GiB and more: the low word wraps and the high word carries length >> 23.
TEST_F(HddImageTest, GetstatGivesTheHighWordOfLargeSizes) {
  // The 40 GB disk stops at partitions of 1 GiB, whose byte size still fits the low word, so a
  // larger disk is needed here.
  FormatAndStart(300ull * 1000 * 1000 * 1000);  // maximum partition size 8 GiB
  ASSERT_EQ(Create("hdd0:+BIG,8G"), 0);
  iox_stat_t stat;
  ASSERT_EQ(iomanX_getstat("hdd0:+BIG", &stat), 0);
  EXPECT_EQ(stat.size, 0u);    // 0x1000000 sectors of 512 bytes: 0x2'0000'0000
  EXPECT_EQ(stat.hisize, 2u);  // 0x1000000 >> 23
}

// A new partition starts with an empty reserved area and file-system start (two sectors
// each, at +8 and +0x2000); a format clears the file-system start of every place a
// partition can begin. What lies around them is left alone.
TEST_F(HddImageTest, NewPartitionsAndFormatsClearTheFileSystemStarts) {
  // Attached without a format, so that the junk can be laid down before the driver formats the
  // disk.
  Attach(kDisk40G);
  ASSERT_EQ(StartDriver(), 0);
  const ApaDisk disk = ImageDisk();
  // Three sectors where two are to be cleared: the third shows that the clearing stops in time.
  uint8_t junk[3 * kApaSectorSize];
  std::memset(junk, 0xA5, sizeof junk);
  auto dirty = [&](uint32_t sector) { ASSERT_EQ(ApaWriteSectors(disk, sector, 3, junk), 0); };
  // Expects zeros in the first sectors given by the count and the junk pattern in the rest. It
  // stops at the first wrong byte, so that one bad area does not report up to 1536 failures.
  auto clean = [&](uint32_t sector, unsigned sectors) {
    uint8_t bytes[3 * kApaSectorSize];
    EXPECT_EQ(ApaReadSectors(disk, sector, 3, bytes), 0);
    for (unsigned i = 0; i < 3 * kApaSectorSize; ++i)
      if (bytes[i] != (i < sectors * kApaSectorSize ? 0 : 0xA5)) {
        ADD_FAILURE() << "sector " << sector + i / kApaSectorSize << " byte " << i % kApaSectorSize;
        return;
      }
  };
  // The first four are starts of system partitions. The other three have no partition after a
  // format, but are multiples of 0x40000, the size of a 128M partition, and the last lies near the
  // end of the disk.
  const uint32_t places[] = {0x40000, 0x80000, 0x100000, 0x200000, 0x440000, 0x1000000, 0x4A00000};
  for (uint32_t start : places) dirty(start + kApaDataStart);
  ASSERT_EQ(iomanX_format("hdd0:", nullptr, nullptr, 0), 0);
  for (uint32_t start : places) clean(start + kApaDataStart, 2);

  // Dirtied again after the format, so that the zeros found below can only come from creating the
  // partition.
  dirty(0x400000 + kApaReservedStart);
  dirty(0x400000 + kApaDataStart);
  ASSERT_EQ(Create("hdd0:+NEW,128M"), 0);
  // The dirtied sectors lie at 0x400000, so the check means something only if the new partition
  // really starts there.
  ASSERT_EQ(ReadChain().back().start, 0x400000u);
  clean(0x400000 + kApaReservedStart, 2);
  clean(0x400000 + kApaDataStart, 2);
}

TEST_F(ApaDevice, DeviceControls) {
  uint8_t stamp[8];
  EXPECT_EQ(Devctl(kApaDevctlGetTime, nullptr, 0, stamp, 8), 0);
  EXPECT_GE(ApaGet16(stamp + 6), 2024);
  ApaSystemArea area{0x1000, 0x2000};
  EXPECT_EQ(Devctl(kApaDevctlSetMbrSystem, &area, sizeof area), 0);
  EXPECT_TRUE(Printed("apadisk: mbr start: 4096\napadisk: mbr size : 8192\n"));
  // Read from the image and not through the driver, which shows that the values reached the disk.
  EXPECT_EQ(ReadHeader(0).systemStart, 0x1000u);
  EXPECT_EQ(ReadHeader(0).systemSize, 0x2000u);
  EXPECT_EQ(Devctl(kApaDevctlGetErrorSector), 0);
  EXPECT_EQ(Devctl(kApaDevctlFlushCache), 0);
  uint8_t idle = 5;
  EXPECT_EQ(Devctl(kApaDevctlIdle, &idle, 1), 0);
  EXPECT_EQ(Devctl(kApaDevctlSmartStatus), 0);
  EXPECT_EQ(Devctl(kApaDevctlDev9Shutdown), 0);
  uint8_t id[128];
  EXPECT_EQ(Devctl(kApaDevctlSceId, nullptr, 0, id, sizeof id), 0);
  EXPECT_EQ(Devctl(0x1234), -IO_EINVAL);

  // Raw sectors.
  uint8_t data[1024];
  std::memset(data, 0x5A, sizeof data);
  // 0x300000 lies inside "__common", away from the partition headers, so the raw write leaves the
  // chain intact.
  ApaSectorWrite write{0x300000, 2, data};
  EXPECT_EQ(Devctl(kApaDevctlWriteSectors, &write, sizeof write), 0);
  ApaSectorRange range{0x300000, 2};
  uint8_t back[1024] = {};
  EXPECT_EQ(Devctl(kApaDevctlReadSectors, &range, sizeof range, back, sizeof back), 0);
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  // Three sectors are 1536 bytes, more than the 1024 of the reply buffer.
  range.count = 3;
  EXPECT_EQ(Devctl(kApaDevctlReadSectors, &range, sizeof range, back, sizeof back), -IO_EINVAL);
  // 78165359 is the last sector of the disk, so a second one would lie past the end.
  range = {78165359, 2};
  EXPECT_EQ(Devctl(kApaDevctlReadSectors, &range, sizeof range, back, sizeof back), -IO_EIO);

  // Exchange with "_tmp".
  ASSERT_EQ(Create("hdd0:+X,128M"), 0);
  ASSERT_EQ(Create("hdd0:_tmp,128M"), 0);
  // The argument length counts the closing zero: 5 + 1 for "__net". A system partition is refused
  // for the exchange.
  EXPECT_EQ(Devctl(kApaDevctlSwapTmp, (void*)"__net", 6), -IO_EINVAL);
  EXPECT_EQ(Devctl(kApaDevctlSwapTmp, (void*)"+NONE", 6), -IO_ENOENT);
  // The names change places and the partitions stay where they are: "+X" moves from 0x400000 to
  // 0x440000 and "_tmp" the other way.
  EXPECT_EQ(Devctl(kApaDevctlSwapTmp, (void*)"+X", 3), 0);
  iox_stat_t stat;
  ASSERT_EQ(iomanX_getstat("hdd0:+X", &stat), 0);
  EXPECT_EQ(stat.private_5, 0x440000u);  // the former "_tmp"
  ASSERT_EQ(iomanX_getstat("hdd0:_tmp", &stat), 0);
  EXPECT_EQ(stat.private_5, 0x400000u);
}

// One mark per disk names the partition last reported as damaged. Asking through a different
// partition gives 1 and leaves the mark standing; after asking through the marked one it is gone
// for both.
TEST_F(ApaDevice, DamagedPartitionMarks) {
  ASSERT_EQ(Create("hdd0:+D,128M"), 0);
  ASSERT_EQ(Create("hdd0:+E,128M"), 0);
  const int d = iomanX_open("hdd0:+D", FIO_O_RDWR);
  const int e = iomanX_open("hdd0:+E", FIO_O_RDWR);
  EXPECT_EQ(iomanX_ioctl2(d, kApaIoctl2GetPartitionError, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(iomanX_ioctl2(d, kApaIoctl2SetPartitionError, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(iomanX_ioctl2(e, kApaIoctl2GetPartitionError, nullptr, 0, nullptr, 0), 1);
  char name[32] = {};
  EXPECT_EQ(Devctl(kApaDevctlGetErrorPartition, nullptr, 0, name, sizeof name), 1);
  EXPECT_STREQ(name, "+D");
  EXPECT_EQ(iomanX_ioctl2(d, kApaIoctl2GetPartitionError, nullptr, 0, nullptr, 0), 0);  // cleared
  EXPECT_EQ(iomanX_ioctl2(e, kApaIoctl2GetPartitionError, nullptr, 0, nullptr, 0), 0);
  // A mark naming a partition that no longer exists is cleared.
  EXPECT_EQ(iomanX_ioctl2(e, kApaIoctl2SetPartitionError, nullptr, 0, nullptr, 0), 0);
  // Both descriptors must be closed first, since an open partition cannot be removed.
  iomanX_close(d);
  iomanX_close(e);
  ASSERT_EQ(iomanX_remove("hdd0:+E"), 0);
  EXPECT_EQ(Devctl(kApaDevctlGetErrorPartition, nullptr, 0, name, sizeof name), 0);
  uint8_t sector[512];
  // The mark is kept in sector 7 of the disk, and a zero first word means that there is none.
  // Looking up the removed "+E" has to clear it on the disk and not just answer 0.
  ASSERT_EQ(ApaReadSectors(ImageDisk(), 7, 1, sector), 0);
  EXPECT_EQ(ApaGet32(sector), 0u);
}

// In the main partition raw transfers begin at sector 8192, past the header and the reserved area;
// in a sub-partition they begin at 2, right after its header. With 0x40000 sectors, two from
// 0x3FFFF run over the end, while two from 0x3FFFE end exactly on it.
TEST_F(ApaDevice, RawPartitionTransfers) {
  const int fd = iomanX_open("hdd0:+T,128M", FIO_O_RDWR | FIO_O_CREAT);
  ASSERT_EQ(iomanX_ioctl2(fd, kApaIoctl2AddSub, (void*)"128M", 5, nullptr, 0), 0);
  uint8_t buffer[1024] = {};
  struct Case {
    uint32_t index, sector, count, direction;
    int result;
  } cases[] = {
      {0, 8192, 2, 1, 0},          {0, 8191, 1, 0, -IO_EINVAL}, {1, 2, 2, 1, 0},
      {1, 1, 1, 0, -IO_EINVAL},    {2, 8192, 1, 0, -IO_ENODEV}, {0, 0x3FFFF, 2, 0, -IO_ENXIO},
      {1, 0x3FFFE, 2, 0, 0},
  };
  for (const Case& c : cases) {
    ApaTransferRequest request{c.index, c.sector, c.count, c.direction, buffer};
    EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2TransferData, &request, sizeof request, nullptr, 0), c.result)
        << c.index << " " << c.sector;
  }
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2FlushCache, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(iomanX_ioctl2(fd, 0x1234, nullptr, 0, nullptr, 0), -IO_EINVAL);
  // Sub-partitions go from the last one backwards. The second call finds none left and must not
  // touch the main partition.
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2DeleteLastSub, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(iomanX_ioctl2(fd, kApaIoctl2DeleteLastSub, nullptr, 0, nullptr, 0), -IO_ENOENT);
  iomanX_close(fd);
}

TEST_F(ApaDevice, RepairsAPrevLinkThatDoesNotPointBack) {
  ApaHeader system = ReadHeader(0x80000);
  // WriteHeader recomputes the checksum, so the wrong link is the one thing amiss. The lookup of
  // "__common" has to pass this header, and afterwards prev must point to "__net" at 0x40000
  // again, on the disk too.
  system.prev = 0x123;
  WriteHeader(system);
  EXPECT_FALSE(CheckImage().empty());
  Restart();
  iox_stat_t stat;
  EXPECT_EQ(iomanX_getstat("hdd0:__common", &stat), 0);
  EXPECT_TRUE(Printed("apadisk: Warning: Invalid partition information. start != prev\n"));
  EXPECT_EQ(ReadHeader(0x80000).prev, 0x40000u);
  EXPECT_TRUE(CheckImage().empty());
}

// The damage sits in "__system", which comes before "__common", so the lookup has to cross it. The
// loop leads back to "__net", and 0x90000 lies inside "__system" itself, where no header is. Each
// case must end in -IO_EIO and not in an endless walk.
TEST_F(ApaDevice, DamagedChainsAreErrorsNotHangs) {
  struct Damage {
    const char* what;
    void (*apply)(ApaHeader&);
    bool fixChecksum;
  } damages[] = {
      {"bad checksum", [](ApaHeader& h) { h.length = 7; }, false},
      {"loop", [](ApaHeader& h) { h.next = 0x40000; }, true},
      {"next past the end", [](ApaHeader& h) { h.next = 0xFFFFFF00; }, true},
      {"next into the middle", [](ApaHeader& h) { h.next = 0x90000; }, true},
  };
  for (const Damage& d : damages) {
    const ApaHeader original = ReadHeader(0x80000);
    ApaHeader damaged = original;
    d.apply(damaged);
    WriteHeader(damaged, d.fixChecksum);
    Restart();
    iox_stat_t stat;
    EXPECT_EQ(iomanX_getstat("hdd0:__common", &stat), -IO_EIO) << d.what;
    EXPECT_EQ(Create("hdd0:+N,128M"), -IO_EIO) << d.what;
    EXPECT_FALSE(CheckImage().empty()) << d.what;
    // Restores the header and restarts, so that the next case reads an intact one as its original.
    WriteHeader(original);
    Restart();
  }
  EXPECT_TRUE(CheckImage().empty());
}

// The journal has its entry list in sector 8 and the header copies from sector 10 on, two sectors
// each, so entry i has its copy at 10 + 2 * i. At start the copies go to the sectors named in the
// list, and the list is then emptied: the magic stays and the count becomes 0.
TEST_F(ApaDevice, JournalWithEntriesIsReplayedAtStart) {
  // A write-back that stopped after the journal: two changed headers wait in it.
  ApaHeader net = ReadHeader(0x40000), common = ReadHeader(0x200000);
  ApaSetId(net, "__net2");
  ApaSetId(common, "__common2");
  ApaJournal journal;
  ApaHeader* copies[] = {&net, &common};
  for (int i = 0; i < 2; ++i) {
    ApaSetChecksum(*copies[i]);
    uint8_t bytes[kApaHeaderSize];
    ApaHeaderToBytes(*copies[i], bytes);
    ASSERT_EQ(ApaWriteSectors(ImageDisk(), 10 + 2 * i, 2, bytes), 0);
    journal.sectors[journal.count++] = copies[i]->start;
  }
  // A third entry names a sector past the end of the disk: it is skipped.
  journal.sectors[journal.count++] = 0xFFFFFF00;
  uint8_t sector[512];
  ApaJournalToBytes(journal, sector);
  ASSERT_EQ(ApaWriteSectors(ImageDisk(), 8, 1, sector), 0);
  Restart();
  EXPECT_TRUE(Printed("apadisk: Warning: log entry 2 is not a partition header; skipped.\n"));
  EXPECT_EQ(ReadChain()[1].id, "__net2");
  EXPECT_EQ(ReadChain()[4].id, "__common2");
  ASSERT_EQ(ApaReadSectors(ImageDisk(), 8, 1, sector), 0);
  EXPECT_EQ(ApaGet32(sector), kApaJournalMagic);
  EXPECT_EQ(ApaGet32(sector + 4), 0u);

  // A journal that claims more entries than its room is not replayed.
  journal.count = 127;
  ApaJournalToBytes(journal, sector);
  // The header in its place now says "__bad" and the copy in slot 0 says "__net2". If the journal
  // were replayed, the name would change back, so "__bad" surviving the restart is the proof that
  // it was not.
  ApaSetId(net, "__bad");
  WriteHeader(net);  // its copy in slot 0 still says __net2
  ASSERT_EQ(ApaWriteSectors(ImageDisk(), 8, 1, sector), 0);
  Restart();
  EXPECT_EQ(ReadChain()[1].id, "__bad");
  ASSERT_EQ(ApaReadSectors(ImageDisk(), 8, 1, sector), 0);
  EXPECT_EQ(ApaGet32(sector + 4), 0u);
}

// Each check of a journal entry on its own: an entry that fails just one of them is
// skipped, and the sector it names keeps what it held.
TEST_F(ApaDevice, JournalEntriesFailingOneCheckAreSkipped) {
  // The damage works on raw header bytes: the checksum is in the first word, the magic at 4 and
  // the start at 0x40. The first two cases also change the start to match the target, so that the
  // position is the one check that fails; the last keeps start 0x40000 while the journal names
  // 0x80000.
  struct Case {
    const char* what;
    uint32_t target;                   // the sector the journal names
    void (*damage)(uint8_t* bytes);    // applied to a valid copy of __net's header
    bool fixChecksum;
  } cases[] = {
      {"past the end of the disk", 0xFFFFFF00u, [](uint8_t* b) { ApaPut32(b + 0x40, 0xFFFFFF00u); }, true},
      {"inside the journal area", 200, [](uint8_t* b) { ApaPut32(b + 0x40, 200); }, true},
      {"bad magic", 0x40000, [](uint8_t* b) { ApaPut32(b + 4, 0x12345678); }, true},
      {"bad checksum", 0x40000, [](uint8_t* b) { b[0x12] ^= 1; }, false},
      {"names another start", 0x80000, [](uint8_t*) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApaHeader net = ReadHeader(0x40000);
    // A telling name: if the entry were replayed by mistake, it would show up in the chain below.
    ApaSetId(net, "__bad");
    ApaSetChecksum(net);
    uint8_t bytes[kApaHeaderSize];
    ApaHeaderToBytes(net, bytes);
    c.damage(bytes);
    if (c.fixChecksum) ApaPut32(bytes, ApaChecksum(bytes));
    ASSERT_EQ(ApaWriteSectors(ImageDisk(), 10, 2, bytes), 0);
    uint8_t before[kApaHeaderSize] = {};
    // A target past the end of the disk cannot be read, so the comparison before and after is left
    // out for it.
    const bool onDisk = c.target < ImageDisk().totalSectors;
    if (onDisk) {
      ASSERT_EQ(ApaReadSectors(ImageDisk(), c.target, 2, before), 0);
    }
    ApaJournal journal;
    journal.sectors[journal.count++] = c.target;
    uint8_t sector[512];
    ApaJournalToBytes(journal, sector);
    ASSERT_EQ(ApaWriteSectors(ImageDisk(), 8, 1, sector), 0);
    // The cases all print the same line for entry 0, so without clearing, the first case would
    // satisfy the check for the later ones.
    IopConsoleClear();
    Restart();
    EXPECT_TRUE(Printed("apadisk: Warning: log entry 0 is not a partition header; skipped.\n"));
    if (onDisk) {
      uint8_t after[kApaHeaderSize];
      ASSERT_EQ(ApaReadSectors(ImageDisk(), c.target, 2, after), 0);
      EXPECT_EQ(std::memcmp(before, after, sizeof after), 0);
    }
    EXPECT_EQ(ReadChain()[1].id, "__net");
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(CheckImage().empty()) << CheckImage().front();
  }
}

// "X" ends at 0x440000 and a 1G partition must start at a multiple of its size, here 0x600000. The
// gap is filled by empty partitions of 0x40000, 0x80000 and 0x100000 sectors, whose headers need
// more buffers than the three there are. The create must fail before anything is written.
TEST_F(ApaDevice, CacheExhaustionLeavesTheDiskUnchanged) {
  ASSERT_EQ(Create("hdd0:X,128M"), 0);
  const std::vector<ChainEntry> before = ReadChain();
  DelDrv("hdd");
  ASSERT_EQ(StartDriver({"-o", "1"}), 0);  // 3 buffers: too few for three padding headers
  EXPECT_EQ(Create("hdd0:Y,1G"), -IO_ENOMEM);
  EXPECT_TRUE(Printed("apadisk: error: free buffer empty\n"));
  EXPECT_EQ(ReadChain(), before);
  EXPECT_TRUE(CheckImage().empty());
  // Fits right behind "X" without padding. Its success also shows that the failed create gave its
  // buffers back.
  EXPECT_EQ(Create("hdd0:Z,128M"), 0);  // a plain append fits

  ApaCache cache;
  ApaCacheInit(cache, 3);
  IopConsoleClear();
  // Giving back no buffer, or one that is not in use, must be reported and otherwise ignored.
  ApaCacheRelease(cache, nullptr);
  ApaCacheRelease(cache, &cache.buffers[0]);
  EXPECT_TRUE(Printed("apadisk: Error: null buffer returned\n"));
  EXPECT_TRUE(Printed("apadisk: Error: unused cache returned\n"));
}

}  // namespace

namespace {

// Disks formatted by the console and other tools carry header version 0x205 and
// passwords in "__mbr"; they are read, and what this driver does not change stays.
TEST_F(ApaDevice, ReadsAndKeepsForeignHeaderFields) {
  // Creating a partition rewrites header 0, because its prev names the last partition, now
  // 0x400000. The version, the password and the raw byte set here must survive that rewrite.
  ApaHeader mbr = ReadHeader(0);
  mbr.version = 0x205;
  std::memcpy(mbr.password1, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  mbr.raw[0x0F0] = 0xAB;
  WriteHeader(mbr);
  Restart();
  EXPECT_EQ(Devctl(kApaDevctlStatus), 0);
  ASSERT_EQ(Create("hdd0:+NEW,128M"), 0);
  const ApaHeader after = ReadHeader(0);
  EXPECT_EQ(after.version, 0x205u);
  EXPECT_EQ(std::memcmp(after.password1, "\x11\x22\x33\x44\x55\x66\x77\x88", 8), 0);
  EXPECT_EQ(after.raw[0x0F0], 0xAB);
  EXPECT_EQ(after.prev, 0x400000u);
  // A new header carries the driver's own version 0x201 and does not take over the 0x205 of
  // "__mbr".
  const ApaHeader created = ReadHeader(0x400000);
  EXPECT_EQ(created.version, 0x201u);
  EXPECT_EQ(created.type, 0x100u);
  EXPECT_TRUE(CheckImage().empty());
}

}  // namespace
