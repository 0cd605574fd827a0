// Damaged and foreign card images: operations fail or stop, never crash, hang or reach
// outside the image, and the check names each problem.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "iop/cardimg/card_bytes.h"
#include "iop/cardimg/card_file.h"
#include "iop/cardimg/card_ops.h"
#include "iop/cardimg/check.h"
#include "iop/cardimg/fat.h"
#include "iop/cardimg/format.h"
#include "iop/cardimg/memory_image_test.h"

namespace {

struct CardFixture : ::testing::Test {
  MemoryImage image;
  std::unique_ptr<CardImage> card = std::make_unique<CardImage>();
  uint32_t stride = 512;

  void Format(uint32_t size = kImage8MiB) {
    image.bytes.assign(size, 0);
    stride = size == kImage8MiBSpare ? 528 : 512;
    ASSERT_EQ(CardMountImage(card.get(), MemoryIo(&image), size, true), 0);
    ASSERT_EQ(CardFormat(card.get()), 0);
  }
  int Remount() { return CardMountImage(card.get(), MemoryIo(&image), static_cast<uint32_t>(image.bytes.size()), true); }
  uint8_t* Page(uint32_t page) { return image.bytes.data() + uint64_t{page} * stride; }
  // Where the FAT word of a relative cluster lies in the image (FAT clusters 9 to 40).
  uint8_t* FatWord(uint32_t relative) {
    const uint32_t inCluster = relative % 256;
    return Page((9 + relative / 256) * 2 + inCluster / 128) + 4 * (inCluster % 128);
  }
  uint8_t* Entry(uint32_t relative, int page) { return Page((41 + relative) * 2 + page); }
  int Write(const char* path, const std::string& bytes) {
    CardFile file;
    int rc = CardOpenFile(card.get(), path, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC, &file);
    if (rc < 0) return rc;
    return CardWriteFile(card.get(), &file, reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<uint32_t>(bytes.size()));
  }
  std::string Read(const char* path, uint32_t most = 1 << 24) {
    CardFile file;
    if (CardOpenFile(card.get(), path, FIO_O_RDONLY, &file) < 0) return "<none>";
    std::string all;
    std::vector<uint8_t> buffer(4096);
    int got;
    while (all.size() < most && (got = CardReadFile(card.get(), &file, buffer.data(), 4096)) > 0)
      all.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(got));
    return all;
  }
  std::vector<std::string> List(const char* path) {
    CardDir dir;
    if (CardOpenDir(card.get(), path, &dir) < 0) return {"<none>"};
    std::vector<std::string> names;
    CardDirEntry entry;
    while (CardReadDir(card.get(), &dir, &entry) > 0 && names.size() < 100000) names.emplace_back(entry.name);
    return names;
  }
  std::vector<std::string> Check() {
    std::vector<std::string> lines;
    const int problems = CardCheck(card.get(), [](void* context, const char* line) {
      static_cast<std::vector<std::string>*>(context)->emplace_back(line);
    }, &lines);
    EXPECT_EQ(problems, static_cast<int>(lines.size()));
    return lines;
  }
  // The first cluster of a live entry (kCardNoCluster, with a failure, when missing).
  uint32_t FirstCluster(const char* path) {
    CardLookupResult found;
    if (CardLookup(card.get(), path, &found) != 1) {
      ADD_FAILURE() << path << " not found";
      return kCardNoCluster;
    }
    return found.ref.entry.cluster;
  }
  static bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 13 + i / 512);
  return s;
}

TEST_F(CardFixture, CleanCardPassesTheCheck) {
  Format(kImage8MiBSpare);
  ASSERT_EQ(CardMkdir(card.get(), "/SAVES"), 0);
  ASSERT_EQ(Write("/SAVES/a", Bytes(5000, 1)), 5000);
  ASSERT_EQ(Write("/b", ""), 0);
  ASSERT_EQ(CardRemove(card.get(), "/b"), 0);
  EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(CardFixture, ThreeEntriesTakeTwoClusters) {
  Format();
  ASSERT_EQ(Write("/x", "x"), 1);
  // Entries 0 and 1 in the root's first cluster, entry 2 on page 0 of the next one.
  EXPECT_EQ(CardGet32(FatWord(0)) & 0x80000000u, 0x80000000u);
  const uint32_t second = CardGet32(FatWord(0)) & 0x7FFFFFFF;
  CardDirEntry entry;
  ParseCardDirEntry(Entry(second, 0), &entry);
  EXPECT_STREQ(entry.name, "x");
  EXPECT_EQ(entry.mode, 0x8417);
  CardDirEntry dot;
  ParseCardDirEntry(Entry(0, 0), &dot);
  EXPECT_EQ(dot.length, 3u);
}

TEST_F(CardFixture, DeletedChainLinksAreFreeForAllocation) {
  Format();
  ASSERT_EQ(Write("/a", Bytes(3000, 2)), 3000);
  const uint32_t first = FirstCluster("/a");
  ASSERT_EQ(CardRemove(card.get(), "/a"), 0);
  EXPECT_EQ(CardGet32(FatWord(first)), first + 1) << "a link with bit 31 cleared";
  EXPECT_EQ(CardGet32(FatWord(first + 2)), kFatFree);
  ASSERT_EQ(Write("/b", Bytes(2000, 3)), 2000);
  EXPECT_EQ(FirstCluster("/b"), first) << "the deleted chain's clusters are reused";
  EXPECT_EQ(Read("/b"), Bytes(2000, 3));
  EXPECT_EQ(Read("/a"), "<none>");
}

TEST_F(CardFixture, LoopingChainEndsEveryWalk) {
  Format();
  ASSERT_EQ(Write("/loop", Bytes(3000, 4)), 3000);
  ASSERT_EQ(Write("/other", Bytes(100, 5)), 100);
  CardLookupResult found;
  ASSERT_EQ(CardLookup(card.get(), "/loop", &found), 1);
  const uint32_t first = found.ref.entry.cluster;
  CardPut32(FatWord(first + 2), 0x80000000u | first);  // the last cluster leads back
  ASSERT_EQ(Remount(), 0);
  EXPECT_EQ(Read("/loop").size(), 0u) << "a looping chain is refused, not read round again";
  CardFile file;
  ASSERT_EQ(CardOpenFile(card.get(), "/loop", FIO_O_WRONLY | FIO_O_APPEND, &file), 0);
  EXPECT_LT(CardWriteFile(card.get(), &file, reinterpret_cast<const uint8_t*>("x"), 1), 0);
  EXPECT_TRUE(Mentions(Check(), "/loop: cluster " + std::to_string(first) + " is cross-linked"));
  EXPECT_EQ(CardRemove(card.get(), "/loop"), 0);
  EXPECT_EQ(Read("/other"), Bytes(100, 5));
}

TEST_F(CardFixture, OutOfRangeAndBrokenChainsStop) {
  Format();
  ASSERT_EQ(Write("/far", Bytes(2500, 6)), 2500);
  ASSERT_EQ(Write("/broken", Bytes(2500, 7)), 2500);
  CardLookupResult far, broken;
  ASSERT_EQ(CardLookup(card.get(), "/far", &far), 1);
  ASSERT_EQ(CardLookup(card.get(), "/broken", &broken), 1);
  CardPut32(FatWord(far.ref.entry.cluster), 0x80000000u | 0x00FFFFFF);
  CardPut32(FatWord(broken.ref.entry.cluster + 1), kFatFree);
  ASSERT_EQ(Remount(), 0);
  // A chain that cannot give the recorded size is refused rather than read in part.
  EXPECT_EQ(Read("/far").size(), 0u);
  EXPECT_EQ(Read("/broken").size(), 0u);
  const std::vector<std::string> problems = Check();
  EXPECT_TRUE(Mentions(problems, "/far: chain reaches cluster 16777215"));
  EXPECT_TRUE(Mentions(problems, "/broken: chain breaks at cluster"));
  EXPECT_TRUE(Mentions(problems, "lost cluster")) << "far's unreachable clusters";
  EXPECT_EQ(CardRemove(card.get(), "/far"), 0);
}

TEST_F(CardFixture, FolderCountLargerThanItsChain) {
  Format();
  ASSERT_EQ(Write("/a", "a"), 1);
  CardPut32(Entry(0, 0) + 4, 100000);  // the root's "." claims 100000 entries
  ASSERT_EQ(Remount(), 0);
  EXPECT_EQ(List("/"), (std::vector<std::string>{".", "..", "a"}));
  EXPECT_EQ(Read("/a"), "a");
  const std::vector<uint8_t> before = image.bytes;
  EXPECT_LT(Write("/new", "n"), 0) << "no entry slot where the chain ends early";
  EXPECT_TRUE(Mentions(Check(), "/: folder counts 100000 entries, its chain holds 4"));
  EXPECT_EQ(Read("/a"), "a");
}

TEST_F(CardFixture, NamesFillingTheFieldHaveNoNul) {
  Format();
  const std::string name(32, 'N');
  ASSERT_EQ(Write(("/" + name).c_str(), "full"), 4);
  EXPECT_EQ(Write(("/" + name + "X").c_str(), "long"), -IO_ENAMETOOLONG);
  CardLookupResult found;
  ASSERT_EQ(CardLookup(card.get(), ("/" + name).c_str(), &found), 1);
  const uint8_t* raw = Entry(found.ref.place.cluster, found.ref.place.page);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 0x40), 32), name);
  EXPECT_EQ(raw[0x60], 0);
  // A name field of 32 bytes followed by other bytes still reads as 32 characters.
  const_cast<uint8_t*>(raw)[0x60] = 'Z';
  ASSERT_EQ(Remount(), 0);
  EXPECT_EQ(List("/"), (std::vector<std::string>{".", "..", name}));
  EXPECT_EQ(Read(("/" + name).c_str()), "full");
}

TEST_F(CardFixture, ImagesOfTheWrongSizeOrKindAreRefused) {
  Format(kImage8MiBSpare);
  const std::vector<uint8_t> good = image.bytes;
  image.bytes.resize(kImage8MiBSpare / 2);
  EXPECT_EQ(Remount(), kCardMountBadSize) << "truncated";
  image.bytes = good;
  image.bytes.resize(kImage8MiBSpare + 528);
  EXPECT_EQ(Remount(), kCardMountBadSize) << "oversized";
  image.bytes = good;
  image.bytes[0x150] = 1;
  EXPECT_EQ(Remount(), kCardMountNotPs2);
  image.bytes = good;
  image.bytes[5] = 'X';  // the identification text is gone: an unformatted card
  ASSERT_EQ(Remount(), 0);
  EXPECT_FALSE(card->formatted);
  image.bytes = good;
  CardPut16(image.bytes.data() + 0x28, 1024);  // a page size the FAT layout cannot have
  EXPECT_EQ(Remount(), kCardMountBadSize);
}

TEST_F(CardFixture, DamagedSuperblockFieldsKeepAccessInsideTheImage) {
  Format();
  ASSERT_EQ(Write("/a", Bytes(2000, 8)), 2000);
  const std::vector<uint8_t> good = image.bytes;
  struct Field {
    int offset;
    uint32_t value;
    const char* problem;
  } fields[] = {
      {0x50, 9000, "indirect FAT cluster 9000 lies outside the FAT area"},
      {0x34, 9000, "alloc_offset 9000 lies beyond"},
      {0x38, 0xFFFFFFF0, "alloc_end 4294967280 reaches beyond"},
      {0x3C, 8135, "root folder cluster 8135 is not a data cluster"},
  };
  for (const Field& f : fields) {
    image.bytes = good;
    CardPut32(image.bytes.data() + f.offset, f.value);
    ASSERT_EQ(Remount(), 0) << f.offset;
    List("/");
    Read("/a");
    Write("/b", "b");
    const std::vector<std::string> problems = Check();
    EXPECT_TRUE(Mentions(problems, f.problem)) << f.problem << "\n" << (problems.empty() ? "" : problems[0]);
    EXPECT_EQ(image.bytes.size(), kImage8MiB);
  }
  // A FAT cluster listed in the indirect cluster that lies in the data area.
  image.bytes = good;
  CardPut32(Page(16) + 4, 5000);
  ASSERT_EQ(Remount(), 0);
  EXPECT_TRUE(Mentions(Check(), "FAT cluster 5000 (for clusters from 256)"));
}

// What other PC tools and emulators write: unused areas erased with 0x00 though
// card_flags says 0xFF, zeros in the last spare bytes, Japan-time stamps.
TEST_F(CardFixture, ReadsCardsErasedWithZeros) {
  Format(kImage8MiBSpare);
  ASSERT_EQ(CardMkdir(card.get(), "/BESAVE"), 0);
  ASSERT_EQ(Write("/BESAVE/data", Bytes(3000, 9)), 3000);
  CardLookupResult found;
  ASSERT_EQ(CardLookup(card.get(), "/BESAVE/data", &found), 1);
  const uint32_t last = found.ref.entry.cluster + 2;
  // Zero every byte no structure uses: pages of free clusters, FAT words at and above
  // alloc_end, the unused words of the indirect cluster, bad-block list, spare tails.
  for (uint32_t page = 0; page < 16384; ++page) {
    uint8_t* p = Page(page);
    std::memset(p + 512 + 12, 0, 4);
    const uint32_t cluster = page / 2;
    if (cluster >= 41 + last + 1) std::memset(p, 0, 512);
  }
  std::memset(image.bytes.data() + 0xD0, 0, 128);
  std::memset(Page(16) + 4 * 32, 0, 512 - 4 * 32);
  std::memset(Page(17), 0, 512);
  for (uint32_t relative = 8135; relative < 32 * 256; ++relative) CardPut32(FatWord(relative), 0);
  ASSERT_EQ(Remount(), 0);
  EXPECT_EQ(card->erased, 0xFF);
  EXPECT_EQ(List("/BESAVE"), (std::vector<std::string>{".", "..", "data"}));
  EXPECT_EQ(Read("/BESAVE/data"), Bytes(3000, 9));
  EXPECT_EQ(Check(), std::vector<std::string>{});
  ASSERT_EQ(Write("/BESAVE/more", Bytes(4000, 10)), 4000);
  EXPECT_EQ(Read("/BESAVE/more"), Bytes(4000, 10));
  EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(CardFixture, FullCardFailsWritesWithoutDamage) {
  Format();
  ASSERT_EQ(Write("/keep", Bytes(3000, 11)), 3000);
  const std::vector<uint8_t> before = image.bytes;
  const int free = CardCountFreeClusters(card.get());
  EXPECT_EQ(Write("/huge", Bytes(static_cast<size_t>(free + 1) * 1024, 12)), -IO_ENOSPC);
  EXPECT_EQ(CardCountFreeClusters(card.get()), free - 0) << "the entry's slot fits in the root";
  EXPECT_EQ(Read("/keep"), Bytes(3000, 11));
  EXPECT_EQ(Check(), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST_F(CardFixture, DotAndDotDotComponentsWalkTheTree) {
  Format();
  ASSERT_EQ(CardMkdir(card.get(), "/SAVES"), 0);
  ASSERT_EQ(CardMkdir(card.get(), "/SAVES/sub"), 0);
  ASSERT_EQ(Write("/SAVES/a", "a"), 1);
  EXPECT_EQ(Read("/SAVES/./a"), "a");
  EXPECT_EQ(Read("SAVES/sub/../a"), "a");
  EXPECT_EQ(Read("/../SAVES//a"), "a");
  EXPECT_EQ(List("/SAVES/."), (std::vector<std::string>{".", "..", "sub", "a"}));
  EXPECT_EQ(List("/SAVES/sub/.."), (std::vector<std::string>{".", "..", "sub", "a"}));
  EXPECT_EQ(List("/SAVES/.."), (std::vector<std::string>{".", "..", "SAVES"}));
  ASSERT_EQ(Write("/SAVES/sub/../../top", "t"), 1);
  EXPECT_EQ(List("/"), (std::vector<std::string>{".", "..", "SAVES", "top"}));
  EXPECT_EQ(Write("/SAVES/.", "x"), -IO_EISDIR);
  EXPECT_EQ(CardMkdir(card.get(), "/SAVES/.."), -IO_EEXIST);
}


// Two descriptors of one file: b truncates it, a new file takes the freed clusters, and
// a write through a goes to /t's own new clusters, never into the new file's.
TEST_F(CardFixture, DescriptorsOfOneFileFollowItsEntry) {
  Format();
  ASSERT_EQ(Write("/t", Bytes(3000, 1)), 3000);
  CardFile a, b;
  ASSERT_EQ(CardOpenFile(card.get(), "/t", FIO_O_RDWR, &a), 0);
  ASSERT_EQ(CardSeekFile(&a, 3000, FIO_SEEK_SET), 3000);
  ASSERT_EQ(CardOpenFile(card.get(), "/t", FIO_O_WRONLY | FIO_O_TRUNC, &b), 0);
  ASSERT_EQ(Write("/n", Bytes(3000, 2)), 3000);
  const std::string more = Bytes(500, 3);
  EXPECT_EQ(CardWriteFile(card.get(), &a, reinterpret_cast<const uint8_t*>(more.data()), 500), 500);
  EXPECT_EQ(Read("/n"), Bytes(3000, 2));
  EXPECT_EQ(Read("/t"), more) << "a's position was cut to the emptied size";
  EXPECT_TRUE(Check().empty()) << Check().front();
  // What b writes next is seen through a.
  const std::string fromB = Bytes(1500, 4);
  ASSERT_EQ(CardWriteFile(card.get(), &b, reinterpret_cast<const uint8_t*>(fromB.data()), 1500), 1500);
  ASSERT_EQ(CardSeekFile(&a, 0, FIO_SEEK_SET), 0);
  std::string seen(2000, '\0');
  EXPECT_EQ(CardReadFile(card.get(), &a, reinterpret_cast<uint8_t*>(seen.data()), 2000), 1500);
  EXPECT_EQ(seen.substr(0, 1500), fromB);
  // Once the file is deleted, its descriptors are refused.
  ASSERT_EQ(CardRemove(card.get(), "/t"), 0);
  EXPECT_LT(CardWriteFile(card.get(), &a, reinterpret_cast<const uint8_t*>(more.data()), 500), 0);
  EXPECT_EQ(Read("/n"), Bytes(3000, 2));
}


// Removing a folder removes what it holds, subfolders and their files included: after
// the clean request every cluster is free again and nothing is left unreachable.
TEST_F(CardFixture, RemovingAFolderFreesEverythingItHolds) {
  Format();
  ASSERT_EQ(Write("/keep", Bytes(100, 3)), 100);
  const int freeBefore = CardCountFreeClusters(card.get());
  ASSERT_EQ(CardMkdir(card.get(), "/A"), 0);  // the root's fourth entry: no new cluster
  ASSERT_EQ(CardMkdir(card.get(), "/A/B"), 0);
  ASSERT_EQ(Write("/A/B/f", Bytes(3000, 1)), 3000);
  ASSERT_EQ(Write("/A/g", Bytes(1500, 2)), 1500);
  // A and its growth for B's entry, B and its growth for f's, f's three and g's two.
  ASSERT_EQ(CardCountFreeClusters(card.get()), freeBefore - 9);
  ASSERT_EQ(CardRmdir(card.get(), "/A"), 0);
  EXPECT_EQ(Read("/A/g"), "<none>");
  ASSERT_EQ(CardCleanFat(card.get()), 0);
  EXPECT_EQ(CardCountFreeClusters(card.get()), freeBefore);
  EXPECT_TRUE(Check().empty()) << Check().front();
  EXPECT_EQ(Read("/keep"), Bytes(100, 3));
}


// Replacing a file's contents: the new contents are written under another name, one
// entry write switches the file to them, and the old chain goes with the other name.
// Cut at any write, the file holds its old contents or its new ones, never less.
TEST_F(CardFixture, ReplacingContentsKeepsTheOldUntilTheNewAreWhole) {
  const std::string before = Bytes(3000, 1), after = Bytes(1500, 2);
  auto prepare = [&] {
    Format();
    ASSERT_EQ(Write("/t", before), 3000);
  };
  auto replace = [&] {
    const int written = Write("/t.new", after);
    return written < 0 ? written : CardReplaceContents(card.get(), "/t.new", "/t");
  };
  prepare();
  const int freeBefore = CardCountFreeClusters(card.get());
  const int start = image.writes;
  ASSERT_EQ(replace(), 0);
  const int writes = image.writes - start;
  EXPECT_EQ(Read("/t"), after);
  EXPECT_EQ(Read("/t.new"), "<none>");
  ASSERT_EQ(CardCleanFat(card.get()), 0);
  // three clusters back, two taken; /t.new's entry fitted beside /t's in the root
  EXPECT_EQ(CardCountFreeClusters(card.get()), freeBefore + 3 - 2);
  EXPECT_TRUE(Check().empty()) << Check().front();
  EXPECT_EQ(CardReplaceContents(card.get(), "/t", "/t"), -IO_EINVAL);
  EXPECT_EQ(CardReplaceContents(card.get(), "/gone", "/t"), -IO_ENOENT);

  for (int n = 0; n < writes; ++n) {
    prepare();
    image.writeLimit = image.writes + n;
    replace();
    image.writeLimit = -1;
    ASSERT_EQ(Remount(), 0);
    const std::string now = Read("/t");
    EXPECT_TRUE(now == before || now == after) << "cut after " << n << " writes: " << now.size() << " bytes";
  }
}


// Bringing deleted entries back never takes clusters that are in use again: a file
// whose first cluster was reused stays deleted, a revived chain ends before a reused
// cluster, and a folder whose cluster was reused is made anew rather than revived.
TEST_F(CardFixture, RecoveryLeavesClustersInUseAlone) {
  Format();
  ASSERT_EQ(Write("/a", Bytes(3000, 1)), 3000);
  const uint32_t first = FirstCluster("/a");
  ASSERT_EQ(CardRemove(card.get(), "/a"), 0);
  ASSERT_EQ(Write("/b", Bytes(1000, 2)), 1000);  // takes /a's first cluster
  EXPECT_EQ(CardRecover(card.get(), "/a"), -IO_EBUSY);
  EXPECT_EQ(Read("/a"), "<none>");
  EXPECT_EQ(Read("/b"), Bytes(1000, 2));

  Format();
  ASSERT_EQ(Write("/a", Bytes(3000, 1)), 3000);
  ASSERT_EQ(CardRemove(card.get(), "/a"), 0);
  CardPut32(FatWord(first + 1), kFatChainEnd);  // the second cluster now belongs elsewhere
  ASSERT_EQ(Remount(), 0);
  ASSERT_EQ(CardRecover(card.get(), "/a"), 0);
  EXPECT_EQ(CardGet32(FatWord(first)), kFatChainEnd) << "the revived chain ends before it";
  EXPECT_EQ(CardGet32(FatWord(first + 1)), kFatChainEnd);

  Format();
  ASSERT_EQ(CardMkdir(card.get(), "/F"), 0);
  const uint32_t folderCluster = FirstCluster("/F");
  ASSERT_EQ(CardRmdir(card.get(), "/F"), 0);
  ASSERT_EQ(Write("/n", Bytes(1000, 3)), 1000);
  ASSERT_EQ(FirstCluster("/n"), folderCluster);
  ASSERT_EQ(CardMkdir(card.get(), "/F"), 0);
  EXPECT_NE(FirstCluster("/F"), folderCluster);
  EXPECT_EQ(Read("/n"), Bytes(1000, 3));
  EXPECT_TRUE(Check().empty()) << Check().front();
}

}  // namespace
