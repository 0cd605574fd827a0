/*
 * Checks the structure of a card image and passes each problem found to a callback as a line of
 * text, up to a limit, while counting them all. The superblock and FAT layout come first, and a
 * problem there ends the check, because every later lookup depends on them. The folder tree is
 * then followed from the root, marking each cluster reached in a shared table. Comparing that
 * table with the FAT finds allocated clusters nothing refers to, so this step has to come last.
 */
#include "iop/cardimg/check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "iop/cardimg/fat.h"
#include "iop/cardimg/lookup.h"

namespace {

// State of one run, handed to every step. `used` stays empty until the superblock has passed and
// is then sized by FatRange, so it may be indexed only with clusters below that range.
struct Checker {
  CardImage* card;
  CardReportLine report;
  void* context;
  int problems = 0;
  std::vector<uint8_t> used;  // per relative cluster: reached by a chain
};

void Problem(Checker& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Problem(Checker& c, const char* format, ...) {
  // Counts first, so the total goes on rising after the line limit and CardCheck can return more
  // problems than it reported. Lines longer than 511 characters are cut.
  ++c.problems;
  if (c.problems > kCardCheckMaxLines) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  c.report(c.context, line);
}

uint32_t FatRange(const CardImage* card) { return CardDataClusters(card); }

bool CheckSuperblock(Checker& c) {
  const CardSuperblock& sb = c.card->sb;
  const int before = c.problems;
  if (sb.pagesPerBlock != 16) Problem(c, "superblock: pages_per_block is %u, not 16", sb.pagesPerBlock);
  // The sum below is made in 64 bits: with an offset of 41 and an end of 0xFFFFFFFF, a 32-bit sum
  // would wrap to 40 and pass.
  if (sb.allocOffset >= sb.clustersPerCard)
    Problem(c, "superblock: alloc_offset %u lies beyond the card's %u clusters", sb.allocOffset,
            sb.clustersPerCard);
  else if (uint64_t{sb.allocOffset} + sb.allocEnd > sb.clustersPerCard)
    Problem(c, "superblock: alloc_end %u reaches beyond the card's %u clusters", sb.allocEnd,
            sb.clustersPerCard);
  if (!CardClusterValid(c.card, sb.rootCluster))
    Problem(c, "superblock: root folder cluster %u is not a data cluster", sb.rootCluster);
  const uint32_t range = FatRange(c.card);
  // One indirect cluster lists 256 FAT clusters of 256 words each, covering 65536 clusters: a
  // range of 65536 needs one list, 65537 needs two. Zero is handled apart because range - 1 would
  // wrap.
  const uint32_t lists = range == 0 ? 0 : (range - 1) / 65536 + 1;
  for (uint32_t i = 0; i < lists && i < kCardIndirectListLen; ++i) {
    const uint32_t indirect = sb.indirectList[i];
    // The second comparison still matters when alloc_offset itself lies beyond the card, since
    // that problem does not end this function.
    if (indirect >= sb.allocOffset || indirect >= sb.clustersPerCard) {
      Problem(c, "superblock: indirect FAT cluster %u lies outside the FAT area", indirect);
      continue;
    }
    uint8_t words[kCardClusterLen];
    if (CardReadClusters(c.card, indirect, 1, words) < 0) {
      Problem(c, "superblock: indirect FAT cluster %u cannot be read", indirect);
      continue;
    }
    // Rounds up the FAT clusters left for this list: a range of 8000 gives (8000 + 255) / 256 =
    // 32. For a range above 65536 the first list gets more than 256, which the loop condition
    // caps.
    const uint32_t fatClusters = (range - i * 65536 + 255) / 256;
    for (uint32_t k = 0; k < fatClusters && k < 256; ++k) {
      const uint32_t fat = static_cast<uint32_t>(words[4 * k]) | (words[4 * k + 1] << 8) |
                           (words[4 * k + 2] << 16) | (static_cast<uint32_t>(words[4 * k + 3]) << 24);
      if (fat >= sb.allocOffset)
        Problem(c, "FAT: FAT cluster %u (for clusters from %u) lies outside the FAT area", fat,
                i * 65536 + k * 256);
    }
  }
  return c.problems == before;
}

// Follows an entry's chain, marking its clusters; the number of clusters in it.
uint32_t WalkChain(Checker& c, const std::string& path, uint32_t first) {
  uint32_t count = 0;
  uint32_t cluster = first;
  while (true) {
    if (!CardClusterValid(c.card, cluster)) {
      Problem(c, "%s: chain reaches cluster %u, outside the data clusters", path.c_str(), cluster);
      return count;
    }
    // This also catches a chain that loops back on itself, so the walk ends after visiting each
    // data cluster once at most. The repeated cluster is not counted.
    if (c.used[cluster]) {
      Problem(c, "%s: cluster %u is cross-linked (already in another chain)", path.c_str(), cluster);
      return count;
    }
    c.used[cluster] = 1;
    ++count;
    uint32_t word;
    if (CardFatGet(c.card, cluster, &word) < 0) {
      Problem(c, "%s: FAT word of cluster %u cannot be read", path.c_str(), cluster);
      return count;
    }
    // Tested before the allocated bit is stripped below, or the end mark would be taken for the
    // number of a next cluster.
    if (word == kFatChainEnd) return count;
    if (FatIsFree(word)) {
      Problem(c, "%s: chain breaks at cluster %u (FAT word 0x%08X is not allocated)", path.c_str(),
              cluster, word);
      return count;
    }
    cluster = word & ~kFatAllocatedBit;
  }
}

void CheckFolder(Checker& c, const std::string& path, const CardFolder& folder,
                 const CardDirEntry& own, uint32_t chainClusters, int depth);

void CheckEntry(Checker& c, const std::string& folderPath, const CardEntryRef& ref, int depth) {
  const CardDirEntry& e = ref.entry;
  const std::string path = folderPath + (folderPath == "/" ? "" : "/") + e.name;
  if (e.name[0] == '\0') Problem(c, "%s: entry %u has an empty name", folderPath.c_str(), ref.index);
  const bool folder = CardEntryIsFolder(e);
  const bool file = CardEntryIsFile(e);
  // True when the mode says both or neither; the entry's cluster is then left alone, as its
  // meaning is unknown.
  if (folder == file) {
    Problem(c, "%s: mode word 0x%04X is neither a file's nor a folder's", path.c_str(), e.mode);
    return;
  }
  if (file) {
    if (e.cluster == kCardNoCluster) {
      if (e.length != 0) Problem(c, "%s: size %u but no clusters", path.c_str(), e.length);
      return;
    }
    const uint32_t clusters = WalkChain(c, path, e.cluster);
    // Rounds up to whole clusters, so 1500 bytes need 2. The 64-bit sum keeps sizes near 4 GiB
    // from wrapping. A chain longer than needed is not reported.
    const uint64_t needed = (uint64_t{e.length} + kCardClusterLen - 1) / kCardClusterLen;
    if (clusters < needed)
      Problem(c, "%s: size %u needs %llu clusters, its chain has %u", path.c_str(), e.length,
              static_cast<unsigned long long>(needed), clusters);
    return;
  }
  // Has to be worked out before WalkChain, which marks this very cluster as used. The depth test
  // further down bounds the recursion.
  const uint32_t before = CardClusterValid(c.card, e.cluster) && !c.used[e.cluster] ? 1 : 0;
  const uint32_t clusters = WalkChain(c, path, e.cluster);
  if (before == 0 || depth > 64) return;  // a folder reached twice is not entered again
  CardFolder inner;
  if (CardFolderOfEntry(c.card, ref, &inner) < 0) return;
  inner.count = e.length;
  CheckFolder(c, path, inner, e, clusters, depth + 1);
}

// `own` is the entry that states the folder's count: the parent's entry for a subfolder, the "."
// entry for the root. A cluster holds two entries, so a chain of 3 clusters has room for 6 and a
// count of 7 is reported.
void CheckFolder(Checker& c, const std::string& path, const CardFolder& folder,
                 const CardDirEntry& own, uint32_t chainClusters, int depth) {
  if (uint64_t{own.length} > uint64_t{chainClusters} * 2)
    Problem(c, "%s: folder counts %u entries, its chain holds %u", path.c_str(), own.length,
            chainClusters * 2);
  if (own.length < 2) Problem(c, "%s: folder counts %u entries, fewer than \".\" and \"..\"",
                              path.c_str(), own.length);
  // The cursor works on a reduced count, so that an overstated one does not lead it past the end
  // of the chain.
  CardFolder capped = folder;
  if (capped.count > chainClusters * 2) capped.count = chainClusters * 2;
  CardFolderCursor cursor;
  CardCursorStart(capped, &cursor);
  CardEntryRef ref;
  std::vector<std::string> names;
  int rc;
  while ((rc = CardCursorNext(c.card, &cursor, capped, &ref)) > 0) {
    // Only the names of the first two entries are checked. Following them like other entries would
    // lead back to this folder and its parent.
    if (ref.index < 2) {
      const char* expected = ref.index == 0 ? "." : "..";
      if (std::strcmp(ref.entry.name, expected) != 0)
        Problem(c, "%s: entry %u is \"%s\", not \"%s\"", path.c_str(), ref.index, ref.entry.name,
                expected);
      continue;
    }
    // Deleted entries still occupy slots, but their clusters may belong to other files by now, so
    // they are neither followed nor compared by name.
    if (!CardEntryLive(ref.entry)) continue;
    for (const std::string& name : names)
      if (name == ref.entry.name)
        Problem(c, "%s: two entries are named \"%s\"", path.c_str(), ref.entry.name);
    names.emplace_back(ref.entry.name);
    CheckEntry(c, path, ref, depth);
  }
  if (rc < 0) Problem(c, "%s: folder entries cannot be read", path.c_str());
}

void CheckLostClusters(Checker& c) {
  const uint32_t range = FatRange(c.card);
  uint32_t runStart = 0;
  uint32_t runLength = 0;
  // Reports a whole run as one problem: clusters 10, 11 and 12 give the single line "lost clusters
  // 10-12". With no run pending it does nothing.
  auto flush = [&]() {
    if (runLength == 1) Problem(c, "lost cluster %u (allocated, in no file or folder)", runStart);
    if (runLength > 1)
      Problem(c, "lost clusters %u-%u (allocated, in no file or folder)", runStart,
              runStart + runLength - 1);
    runLength = 0;
  };
  for (uint32_t cluster = 0; cluster < range; ++cluster) {
    uint32_t word;
    if (CardFatGet(c.card, cluster, &word) < 0) {
      flush();
      Problem(c, "FAT: the words from cluster %u on cannot be read", cluster);
      return;
    }
    const bool lost = !FatIsFree(word) && !c.used[cluster];
    // A cluster in use does not end the run by itself; the gap does. After 10 and 11, cluster 13
    // does not match 10 + 2, so the old run is reported and a new one starts.
    if (lost && runLength > 0 && runStart + runLength == cluster) {
      ++runLength;
    } else if (lost) {
      flush();
      runStart = cluster;
      runLength = 1;
    }
  }
  // Reports a run that reaches the last cluster, which no later cluster would end.
  flush();
}

}  // namespace

// Returns the number of problems, 0 for a sound card. `context` is passed unchanged to each call
// of `report`.
int CardCheck(CardImage* card, CardReportLine report, void* context) {
  Checker c{card, report, context};
  if (!CheckSuperblock(c)) return c.problems;
  c.used.assign(FatRange(card), 0);
  CardFolder root;
  CardDirEntry dot;
  if (CardRootFolder(card, &root) < 0 || CardReadEntry(card, root.countPlace, &dot) < 0) {
    Problem(c, "/: the root folder cannot be read");
    return c.problems;
  }
  if (!CardEntryLive(dot) || !CardEntryIsFolder(dot))
    Problem(c, "/: the root's \".\" entry (mode 0x%04X) is not a live folder", dot.mode);
  // The root's chain is marked before its entries are visited, so an entry pointing into it is
  // reported as cross-linked.
  const uint32_t clusters = WalkChain(c, "/", root.firstCluster);
  root.count = dot.length;
  CheckFolder(c, "/", root, dot, clusters, 0);
  CheckLostClusters(c);
  return c.problems;
}
