/*
 * Walks the folder tree from the root inode and lists whatever does not add up. Checker carries
 * the shared state: objects mark their zones in `referenced`, and `visited` keeps an inode from
 * being followed twice. PfsCheckVolume compares the superblock copies and marks the volume's own
 * zones, then works through a stack on which CheckObject claims an object's zones and CheckFolder
 * supplies a folder's children. The bitmaps come last, since only a finished walk tells which
 * zones belong to something.
 */
#include "iop/pfs/pfs_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_dir.h"
#include "iop/pfs/pfs_node.h"
#include "main/platform/io_common.h"

namespace {

constexpr size_t kMaxZoneProblems = 20;  // per kind; the rest is counted

struct Checker {
  PfsVolume& volume;
  std::vector<std::string>* problems;
  PfsCheckSummary summary;
  std::vector<std::vector<uint8_t>> referenced;  // per part, one byte per zone
  // Inodes already reached, as part and zone.
  std::set<std::pair<uint16_t, uint32_t>> visited;
};

void Problem(Checker& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Problem(Checker& c, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer text, as from a deep path, is cut to fit the buffer.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  c.problems->push_back(text);
}

// Marks zones as referenced by `owner`; a zone referenced twice is a problem.
void Reference(Checker& c, const PfsExtent& extent, const std::string& owner) {
  if (extent.sub >= c.referenced.size()) return;
  std::vector<uint8_t>& zones = c.referenced[extent.sub];
  size_t twice = 0;
  // Zones past the part's end are ignored, and so is an unknown part above. A zone claimed twice
  // also counts twice in zonesReferenced, while the whole extent gives a single problem line.
  for (uint32_t z = extent.zone; z < extent.zone + extent.count && z < zones.size(); ++z) {
    if (zones[z]) ++twice;
    zones[z] = 1;
    ++c.summary.zonesReferenced;
  }
  if (twice > 0)
    Problem(c, "%s: %zu zone(s) from %u of part %u are used by another object too", owner.c_str(), twice,
            extent.zone, extent.sub);
}

std::string Join(const std::string& folder, const std::string& name) {
  // The root already ends in a slash, so its children become "/a" and not "//a".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Checks the entries of one folder and puts the children that could be loaded into `pending`. It
// does not descend itself. An unreadable chunk is reported and the next one is still checked.
void CheckFolder(Checker& c, const PfsNode& dir, const PfsNode& parent, const std::string& path,
                 std::vector<std::pair<PfsNode, std::string>>* pending) {
  std::set<std::string> names;
  const uint64_t chunks = dir.size / kPfsChunkSize;
  for (uint64_t index = 0; index < chunks; ++index) {
    std::vector<PfsRawEntry> entries;
    bool sound = true;
    if (PfsDirChunkEntries(c.volume, dir, index, &entries, &sound) != 0) {
      Problem(c, "%s: chunk %llu cannot be read", path.c_str(), static_cast<unsigned long long>(index));
      continue;
    }
    if (!sound) Problem(c, "%s: chunk %llu has an entry that breaks the layout", path.c_str(), static_cast<unsigned long long>(index));
    for (size_t i = 0; i < entries.size(); ++i) {
      const PfsRawEntry& entry = entries[i];
      const bool empty = entry.zone == 0 || entry.nameLength == 0;
      // The folder's first two entries must be "." at offset 0 and ".." at offset 12. They are
      // compared with the folder and the parent it was reached from, and never followed, as they
      // would lead back up the tree.
      if (index == 0 && i < 2) {
        const char* expected = i == 0 ? "." : "..";
        const PfsExtent& target = i == 0 ? dir.self : parent.self;
        if (entry.name != expected || entry.offset != (i == 0 ? 0u : 12u) || entry.zone != target.zone || entry.sub != target.sub)
          Problem(c, "%s: entry \"%s\" does not name the %s folder", path.c_str(), expected, i == 0 ? "same" : "parent");
        continue;
      }
      if (empty) continue;
      const std::string child = Join(path, entry.name);
      // "." and ".." are wrong anywhere but in the first two places. The object behind a bad name
      // is still visited, so that its zones are claimed.
      if (entry.name == "." || entry.name == ".." || entry.name.find('/') != std::string::npos ||
          entry.name.find('\0') != std::string::npos)
        Problem(c, "%s: a name that is not allowed", child.c_str());
      if (!names.insert(entry.name).second) Problem(c, "%s: the name appears twice", child.c_str());
      // Ends folder loops. The second way to an inode is not followed, so its zones are not
      // reported again as shared.
      if (!c.visited.insert({entry.sub, entry.zone}).second) {
        Problem(c, "%s: the object is reached twice (a folder loop or a shared inode)", child.c_str());
        continue;
      }
      PfsNode node;
      // The zones of an inode that fails to load are never claimed, so those marked used also show
      // up in CompareBitmaps as belonging to nothing.
      const int rc = PfsLoadNode(c.volume, entry.zone, entry.sub, &node);
      if (rc != 0) {
        Problem(c, "%s: damaged inode at zone %u of part %u", child.c_str(), entry.zone, entry.sub);
        continue;
      }
      if ((node.mode & kPfsModeType) != entry.type) Problem(c, "%s: the entry's type differs from the inode's", child.c_str());
      pending->push_back({std::move(node), child});
    }
  }
}

void CheckObject(Checker& c, const PfsNode& node, const std::string& path) {
  for (const PfsExtent& descriptor : node.descriptors) Reference(c, descriptor, path);
  for (const PfsExtent& extent : node.data) Reference(c, extent, path);
  int rc = 0;
  const PfsBlock* inode = PfsInodeBlock(c.volume, node, &rc);
  if (inode == nullptr) return;
  // Each descriptor counts as one zone. One descriptor with extents of 4 and 8 zones makes 13: a
  // record of 12 is reported, a record of 20 is not.
  uint64_t zones = node.descriptors.size();
  for (const PfsExtent& extent : node.data) zones += extent.count;
  const uint32_t recorded = ApaGet32(inode->bytes + kPfsOffZonesUsed);
  if (recorded < zones) Problem(c, "%s: zones used says %u, the extents hold %llu", path.c_str(), recorded, static_cast<unsigned long long>(zones));
  if (ApaGet32(inode->bytes + kPfsOffDescriptors) != node.descriptors.size())
    Problem(c, "%s: the descriptor count differs from the chain", path.c_str());
  // A file still open for writing when its writer stopped (a crash, a kill).
  if (PfsIsFile(node) && !(ApaGet16(inode->bytes + kPfsOffAttr) & kPfsAttrClosed))
    Problem(c, "%s: not closed: its size may be wrong", path.c_str());
}

void CompareBitmaps(Checker& c) {
  for (uint32_t part = 0; part < c.volume.parts; ++part) {
    size_t unreferenced = 0, unmarked = 0;
    for (uint32_t zone = 0; zone < c.volume.part[part].zones; ++zone) {
      const bool used = PfsZoneUsed(c.volume, part, zone);
      const bool referenced = c.referenced[part][zone] != 0;
      // The counter goes up only on a mismatch, as the tests before it stop the expression first.
      // With 25 such zones in a part, 20 get a line and the closing line gives the total of 25.
      if (used && !referenced && ++unreferenced <= kMaxZoneProblems)
        Problem(c, "zone %u of part %u is marked used but belongs to nothing", zone, part);
      if (!used && referenced && ++unmarked <= kMaxZoneProblems)
        Problem(c, "zone %u of part %u is in use but marked free", zone, part);
    }
    if (unreferenced > kMaxZoneProblems)
      Problem(c, "... %zu zones of part %u are marked used but belong to nothing", unreferenced, part);
    if (unmarked > kMaxZoneProblems) Problem(c, "... %zu zones of part %u are in use but marked free", unmarked, part);
  }
}

}  // namespace


int PfsCheckVolume(PfsVolume& volume, std::vector<std::string>* problems, PfsCheckSummary* summary) {
  Checker c{volume, problems, {}, {}, {}};
  if (volume.super.status & kPfsStatusError) Problem(c, "superblock: an I/O or checksum error was recorded");
  uint8_t main[kPfsSectorSize], backup[kPfsSectorSize];
  int rc = PfsTransfer(volume, 0, kPfsSuperSector, 1, main, false);
  if (rc == 0) rc = PfsTransfer(volume, 0, kPfsSuperSector + 1, 1, backup, false);
  if (rc != 0) return rc;
  // PfsNoteDamage writes the main copy alone, so without this a recorded error would show up as a
  // differing backup.
  std::memcpy(backup + 0x0C, main + 0x0C, 4);  // the status lives in the main copy only
  if (std::memcmp(main, backup, kPfsSectorSize) != 0) Problem(c, "superblock: the backup copy differs");

  c.referenced.resize(volume.parts);
  for (uint32_t part = 0; part < volume.parts; ++part) c.referenced[part].assign(volume.part[part].zones, 0);
  // The zones in front of the root belong to the volume itself.
  const uint32_t system = volume.super.log.zone + volume.super.log.count;
  for (uint32_t z = 0; z < system && z < volume.part[0].zones; ++z) c.referenced[0][z] = 1;
  for (uint32_t part = 1; part < volume.parts; ++part) {
    const PfsGeometry sub = PfsSubGeometry(volume.device.partSectors[part], volume.super.zoneSize);
    // Zone 0 and the bitmap zones after it, hence the <=: with one bitmap zone, zones 0 and 1 are
    // marked.
    for (uint32_t z = 0; z <= sub.bitmapZones && z < volume.part[part].zones; ++z) c.referenced[part][z] = 1;
  }

  PfsNode root;
  if ((rc = PfsLoadNode(volume, volume.super.root.zone, volume.super.root.sub, &root)) != 0) {
    Problem(c, "/: the root inode is damaged");
    // The walk has no starting point. Comparing the bitmaps now would list the zones of every
    // object as belonging to nothing, so it is left out, and `summary` is not filled in.
    return 0;
  }
  // Entered by hand because no entry leads to the root; an entry that points back at it is then
  // caught as a loop.
  c.visited.insert({root.self.sub, root.self.zone});
  // Depth-first; each folder is checked with the parent it was reached from.
  struct Work {
    PfsNode node, parent;
    std::string path;
  };
  // The root is its own parent, so its ".." must name the root. A stack of work items replaces
  // recursion, so deep folders cannot exhaust the call stack.
  std::vector<Work> work{{root, root, "/"}};
  while (!work.empty()) {
    // Taken off the stack before any children are pushed, since a push may move the stored items.
    Work item = std::move(work.back());
    work.pop_back();
    CheckObject(c, item.node, item.path);
    if (PfsIsDir(item.node)) {
      ++c.summary.folders;
      std::vector<std::pair<PfsNode, std::string>> children;
      CheckFolder(c, item.node, item.parent, item.path, &children);
      for (auto& [child, path] : children) work.push_back({std::move(child), item.node, std::move(path)});
    } else {
      ++c.summary.files;
    }
  }
  CompareBitmaps(c);
  if (summary != nullptr) *summary = c.summary;
  return 0;
}
