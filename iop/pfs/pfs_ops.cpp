// Changes to the name space (create, remove, folders, rename) and the status calls.
#include "iop/pfs/pfs_ops.h"

#include <cstring>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_dir.h"

namespace {

// Runs one change as a journal transaction of its own: what an earlier operation left
// pending commits first, a change that fails half-way is undone.
template <typename Change>
int Transaction(PfsVolume& volume, Change change) {
  // A negative result from the change undoes it, while zero or a positive one is committed and
  // handed back. PfsDiscard gets just the volume, so a PfsNode the change has altered is not
  // restored and must be loaded again after a failure.
  if (volume.readOnly) return -IO_EROFS;
  if (volume.failed) return -IO_EIO;
  // Work already pending is committed first, so that a discard below drops this change alone.
  int rc = PfsCommit(volume);
  if (rc != 0) return rc;
  rc = change();
  if (rc < 0) {
    PfsDiscard(volume);
    return rc;
  }
  const int committed = PfsCommit(volume);
  return committed != 0 ? committed : rc;
}

int SetClosed(PfsVolume& volume, const PfsNode& node, bool closed) {
  int rc = 0;
  PfsBlock* inode = PfsInodeBlock(volume, node, &rc);
  if (inode == nullptr) return rc;
  const uint16_t attr = ApaGet16(inode->bytes + kPfsOffAttr);
  ApaPut16(inode->bytes + kPfsOffAttr, static_cast<uint16_t>(closed ? attr | kPfsAttrClosed : attr & ~kPfsAttrClosed));
  PfsMarkDirty(volume, inode);
  return 0;
}

bool Reserved(const std::string& name) { return name == "." || name == ".."; }

// Compares the place and leaves out the count, which does not matter for telling whether two
// extents name the same inode.
bool Same(const PfsExtent& a, const PfsExtent& b) { return a.zone == b.zone && a.sub == b.sub; }

// Sets the access, change and modification stamps to one and the same reading.
int StampNow(PfsVolume& volume, const PfsNode& node) {
  int rc = 0;
  PfsBlock* inode = PfsInodeBlock(volume, node, &rc);
  if (inode == nullptr) return rc;
  uint8_t stamp[8];
  PfsNow(stamp);
  PfsSetStamps(inode->bytes, stamp);
  PfsMarkDirty(volume, inode);
  return 0;
}

// A zone for an inode: the first zone of a run of two free ones from `from` in the
// part, then in the other parts, then from the part's start; else any free zone.
int AllocateInodeZone(PfsVolume& volume, uint32_t part, uint32_t from, PfsExtent* zone) {
  struct Pass {
    uint32_t part, from;
  };
  // For part 1 of 3 and zone 40 the order is part 1 from 40, part 0, part 2, then part 1 from its
  // start.
  std::vector<Pass> passes{{part, from}};
  for (uint32_t other = 0; other < volume.parts; ++other)
    if (other != part) passes.push_back({other, 0});
  passes.push_back({part, 0});
  for (const Pass& pass : passes) {
    if (PfsFindRun(volume, pass.part, pass.from, 2, zone)) {
      // Just the first zone of the pair is taken. The second stays free for the object's first
      // data: PfsMakeDir and PfsGrowNode both start searching at the zone after the inode.
      zone->count = 1;
      return PfsMarkZones(volume, *zone, true);
    }
  }
  // No part has two free zones in a row, so a single one has to do.
  return PfsAllocate(volume, part, from, 1, zone);
}

// The part a new folder goes to: the next one after the parent's cursor, unless its
// share of free zones is well below the whole volume's.
uint32_t FolderPart(PfsVolume& volume, const PfsNode& parent) {
  // With one part there is nothing to choose, and the cursor is left as it is.
  if (volume.parts == 1) return 0;
  int rc = 0;
  PfsBlock* inode = PfsInodeBlock(volume, parent, &rc);
  if (inode == nullptr) return 0;
  const uint32_t part = (ApaGet32(inode->bytes + kPfsOffSubCursor) + 1) % volume.parts;
  // The cursor moves on even when the part is then passed over, so the next folder tries the one
  // after it. The change belongs to the running transaction and is undone with it.
  ApaPut32(inode->bytes + kPfsOffSubCursor, part);
  PfsMarkDirty(volume, inode);
  auto share = [&](uint32_t p) {
    // A part without zones counts as full, which also avoids a division by zero.
    return volume.part[p].zones == 0 ? 0.0 : 100.0 * volume.part[p].freeZones / volume.part[p].zones;
  };
  const double whole = 100.0 * PfsFreeZones(volume) / PfsTotalZones(volume);
  // With 40% of the volume free, a part with 30% is taken (41 > 40) and one with 29% is not (40 >
  // 40 fails). Then the part with the largest free share wins, the lowest number on a tie.
  if (share(part) + 11 > whole) return part;
  uint32_t best = 0;
  for (uint32_t p = 1; p < volume.parts; ++p)
    if (share(p) > share(best)) best = p;
  return best;
}

// A file opened for writing has its closed flag cleared on the disk before any of its
// data is written, and set again when it is closed: a file left open by a crash or a
// kill is then told apart from a complete one.
int CreateFile(PfsVolume& volume, PfsNode& parent, const std::string& name, int mode, bool writing, PfsNode* node) {
  PfsExtent zone;
  int rc = AllocateInodeZone(volume, parent.self.sub, parent.self.zone, &zone);
  if (rc != 0) return rc;
  uint8_t stamp[8];
  PfsNow(stamp);
  // Permission bits of zero stand for "not given" and become octal 666, so a file cannot be
  // created here without any permissions.
  const uint16_t permissions = static_cast<uint16_t>((mode & 0xFFF) != 0 ? mode & 0xFFF : 0x1B6);
  PfsCreateInode(volume, zone, kPfsModeFile | permissions, writing ? 0 : kPfsAttrClosed, stamp);
  if ((rc = PfsDirAdd(volume, parent, name, zone, kPfsModeFile)) != 0) return rc;
  if ((rc = StampNow(volume, parent)) != 0) return rc;
  // Loading the new inode gives the caller a node that has passed the same checks as one opened
  // later.
  return PfsLoadNode(volume, zone.zone, zone.sub, node);
}

// Walks up from `dir` through ".." and tells whether `ancestor` is on the way.
int IsInside(PfsVolume& volume, PfsNode dir, const PfsExtent& ancestor) {
  // Returns 1 when `ancestor` is found, 0 at the root and a negative error otherwise. The starting
  // folder is compared too, so a folder counts as inside itself. Each folder holds at least one
  // zone, so more steps than the volume has zones can come from a loop alone.
  for (uint64_t steps = 0; steps <= PfsTotalZones(volume); ++steps) {
    if (Same(dir.self, ancestor)) return 1;
    if (Same(dir.self, volume.super.root)) return 0;
    PfsDirEntry parent;
    int rc = PfsDirLookup(volume, dir, "..", &parent);
    if (rc == 0) rc = PfsLoadNode(volume, parent.zone, parent.sub, &dir);
    if (rc != 0) return rc;
  }
  return -IO_EIO;  // a loop of folders
}

}  // namespace

// The lookups run outside a transaction, so an existing file can be opened for reading on a
// read-only volume, while creating one there gives -IO_EROFS.
int PfsOpenFile(PfsVolume& volume, const std::string& path, int flags, int mode, PfsNode* node) {
  PfsNode parent;
  std::string leaf;
  int rc = PfsResolveParent(volume, path, &parent, &leaf);
  if (rc != 0) return rc;
  if (leaf.empty() || Reserved(leaf)) return -IO_EISDIR;
  const bool writing = (flags & FIO_O_WRONLY) != 0;
  PfsDirEntry entry;
  rc = PfsDirLookup(volume, parent, leaf, &entry);
  // A missing name alone leads to creation; any other lookup error is returned, so damage in the
  // folder is not taken for a free name.
  if (rc == -IO_ENOENT) {
    if (!(flags & FIO_O_CREAT)) return rc;
    return Transaction(volume, [&] { return CreateFile(volume, parent, leaf, mode, writing, node); });
  }
  if (rc != 0) return rc;
  if ((flags & FIO_O_CREAT) && (flags & FIO_O_EXCL)) return -IO_EEXIST;
  if ((rc = PfsLoadNode(volume, entry.zone, entry.sub, node)) != 0) return rc;
  if (PfsIsDir(*node)) return -IO_EISDIR;
  if (!PfsIsFile(*node)) return -IO_EINVAL;
  // Truncating counts as writing here, because it frees the zones the node lists. Plain reading is
  // still allowed when the bitmaps disagree with the node.
  const bool writes = (flags & FIO_O_WRONLY) != 0 || (flags & FIO_O_TRUNC) != 0;
  if (writes && !PfsNodeZonesMarked(volume, *node)) {
    PfsNoteDamage(volume);
    return -IO_EIO;
  }
  // Checking the data list as well as the size catches zones reserved for a file whose size is
  // still zero.
  const bool truncate = (flags & FIO_O_TRUNC) && (node->size > 0 || !node->data.empty());
  if (!truncate && !writing) return 0;
  // Truncation and the cleared closed flag share one transaction, so the file cannot end up
  // emptied on disk but still flagged as closed.
  return Transaction(volume, [&] {
    if (truncate && (rc = PfsTruncateNode(volume, *node)) != 0) return rc;
    return writing ? SetClosed(volume, *node, false) : 0;
  });
}

int PfsRemoveFile(PfsVolume& volume, const std::string& path) {
  // The path is resolved inside the transaction, after earlier work has been committed.
  return Transaction(volume, [&] {
    PfsNode parent, node;
    std::string leaf;
    int rc = PfsResolveParent(volume, path, &parent, &leaf);
    if (rc != 0) return rc;
    if (leaf.empty() || Reserved(leaf)) return -IO_EISDIR;
    PfsDirEntry entry;
    if ((rc = PfsDirLookup(volume, parent, leaf, &entry)) != 0) return rc;
    // The node is loaded before its entry goes, because its extents are needed to free the zones.
    // A damaged object fails here and keeps its entry.
    if ((rc = PfsLoadNode(volume, entry.zone, entry.sub, &node)) != 0) return rc;
    if (PfsIsDir(node)) return -IO_EISDIR;
    if ((rc = PfsDirRemove(volume, parent, leaf)) != 0) return rc;
    if ((rc = PfsFreeNode(volume, node)) != 0) return rc;
    return StampNow(volume, parent);
  });
}

int PfsMakeDir(PfsVolume& volume, const std::string& path, int mode) {
  return Transaction(volume, [&] {
    PfsNode parent;
    std::string leaf;
    int rc = PfsResolveParent(volume, path, &parent, &leaf);
    if (rc != 0) return rc;
    // The root has no leaf name, and "." and ".." are present in each folder, so all three count
    // as existing.
    if (leaf.empty() || Reserved(leaf)) return -IO_EEXIST;
    PfsDirEntry entry;
    rc = PfsDirLookup(volume, parent, leaf, &entry);
    if (rc == 0) return -IO_EEXIST;
    if (rc != -IO_ENOENT) return rc;
    const uint32_t part = FolderPart(volume, parent);
    PfsExtent inodeZone, entryZone;
    if ((rc = AllocateInodeZone(volume, part, 0, &inodeZone)) != 0) return rc;
    // Searches from the zone right after the inode, which AllocateInodeZone tries to leave free.
    if ((rc = PfsAllocate(volume, inodeZone.sub, inodeZone.zone + 1, 1, &entryZone)) != 0) return rc;
    uint8_t stamp[8];
    PfsNow(stamp);
    // Permission bits of zero become octal 777 here, against 666 for files.
    const uint16_t permissions = static_cast<uint16_t>((mode & 0xFFF) != 0 ? mode & 0xFFF : 0x1FF);
    PfsBlock* inode = PfsCreateInode(volume, inodeZone, kPfsModeDir | permissions, kPfsAttrClosed | kPfsAttrDir, stamp);
    // PfsCreateInode describes an object without data. Slot 1 now names the entry zone, and the
    // two zones and two slots in use are the inode's and this one. The size is one 512-byte chunk,
    // however large the zone is, because PfsLoadNode refuses a folder smaller than that.
    PfsPutExtent(inode->bytes + kPfsSlotTable + 8, entryZone);
    PfsPut64(inode->bytes + kPfsOffSize, kPfsChunkSize);
    ApaPut32(inode->bytes + kPfsOffZonesUsed, 2);
    ApaPut32(inode->bytes + kPfsOffSlotsUsed, 2);
    PfsBlock* chunk = PfsFreshBlock(volume, entryZone.sub, PfsZoneSector(volume, entryZone.zone));
    // The chunk gets the new folder's zone and its parent's; IsInside relies on ".." to climb from
    // one to the other.
    PfsInitDirChunk(chunk->bytes, inodeZone, parent.self);
    PfsMarkDirty(volume, chunk);
    if ((rc = PfsDirAdd(volume, parent, leaf, inodeZone, kPfsModeDir)) != 0) return rc;
    return StampNow(volume, parent);
  });
}

int PfsRemoveDir(PfsVolume& volume, const std::string& path) {
  return Transaction(volume, [&] {
    PfsNode parent, node;
    std::string leaf;
    int rc = PfsResolveParent(volume, path, &parent, &leaf);
    if (rc != 0) return rc;
    if (leaf.empty() || Reserved(leaf)) return -IO_EBUSY;
    PfsDirEntry entry;
    if ((rc = PfsDirLookup(volume, parent, leaf, &entry)) != 0) return rc;
    if ((rc = PfsLoadNode(volume, entry.zone, entry.sub, &node)) != 0) return rc;
    if (!PfsIsDir(node)) return -IO_ENOTDIR;
    // The result is positive for an empty folder, zero when entries remain and negative on an
    // error, hence the two outcomes below.
    if ((rc = PfsDirIsEmpty(volume, node)) <= 0) return rc == 0 ? -IO_ENOTEMPTY : rc;
    if ((rc = PfsDirRemove(volume, parent, leaf)) != 0) return rc;
    if ((rc = PfsFreeNode(volume, node)) != 0) return rc;
    return StampNow(volume, parent);
  });
}

int PfsRename(PfsVolume& volume, const std::string& from, const std::string& to) {
  return Transaction(volume, [&] {
    PfsNode sourceParent, targetParent, node;
    std::string sourceName, targetName;
    int rc = PfsResolveParent(volume, from, &sourceParent, &sourceName);
    if (rc != 0) return rc;
    if (sourceName.empty()) return -IO_EBUSY;
    if (Reserved(sourceName)) return -IO_EINVAL;
    PfsDirEntry entry;
    if ((rc = PfsDirLookup(volume, sourceParent, sourceName, &entry)) != 0) return rc;
    if ((rc = PfsLoadNode(volume, entry.zone, entry.sub, &node)) != 0) return rc;
    if ((rc = PfsResolveParent(volume, to, &targetParent, &targetName)) != 0) return rc;
    if (targetName.empty()) return -IO_EBUSY;
    if (Reserved(targetName)) return -IO_EINVAL;
    const bool sameFolder = Same(sourceParent.self, targetParent.self);
    // Checked after the source was found, so renaming a missing name to itself still fails.
    if (sameFolder && sourceName == targetName) return 0;
    // Within one folder both names must go through the same PfsNode; a second copy would not see
    // what removing or adding an entry did to the first.
    PfsNode& target = sameFolder ? sourceParent : targetParent;
    // Moving /a to /a/b/c would cut the folder off from the root in a loop of its own. Within one
    // folder the parent stays the same, so no walk is needed.
    if (PfsIsDir(node) && !sameFolder && (rc = IsInside(volume, targetParent, node.self)) != 0)
      return rc == 1 ? -IO_EINVAL : rc;
    PfsDirEntry existing;
    rc = PfsDirLookup(volume, target, targetName, &existing);
    if (rc == 0) {
      // Both names already lead to the same inode. Going on would free the zones of the very
      // object being renamed.
      if (Same({existing.zone, existing.sub, 1}, node.self)) return 0;
      PfsNode replaced;
      if ((rc = PfsLoadNode(volume, existing.zone, existing.sub, &replaced)) != 0) return rc;
      // A replaced object must be of the same kind, folder or not, and a folder must be empty as
      // well. These checks come before the first change to the target.
      if (PfsIsDir(replaced) && !PfsIsDir(node)) return -IO_EISDIR;
      if (!PfsIsDir(replaced) && PfsIsDir(node)) return -IO_ENOTDIR;
      if (PfsIsDir(replaced) && (rc = PfsDirIsEmpty(volume, replaced)) <= 0) return rc == 0 ? -IO_ENOTEMPTY : rc;
      if ((rc = PfsDirRemove(volume, target, targetName)) != 0) return rc;
      if ((rc = PfsFreeNode(volume, replaced)) != 0) return rc;
    } else if (rc != -IO_ENOENT) {
      return rc;
    }
    // For a moment neither name exists. Both steps are in one transaction, so if adding fails, the
    // discard brings back the old entry and a replaced target.
    if ((rc = PfsDirRemove(volume, sourceParent, sourceName)) != 0) return rc;
    if ((rc = PfsDirAdd(volume, target, targetName, node.self, node.mode & kPfsModeType)) != 0) return rc;
    if (PfsIsDir(node) && !sameFolder) {
      // The moved folder's ".." must name its new parent, or later walks up from it would reach
      // the old one.
      if ((rc = PfsDirSetParent(volume, node, targetParent.self)) != 0) return rc;
      if ((rc = StampNow(volume, node)) != 0) return rc;
    }
    if ((rc = StampNow(volume, sourceParent)) != 0) return rc;
    return sameFolder ? 0 : StampNow(volume, targetParent);
  });
}

// Returns no error: if the inode cannot be read, the caller gets a record of zeros.
void PfsStatOf(PfsVolume& volume, const PfsNode& node, iox_stat_t* stat) {
  std::memset(stat, 0, sizeof *stat);
  int rc = 0;
  const PfsBlock* inode = PfsInodeBlock(volume, node, &rc);
  if (inode == nullptr) return;
  const uint8_t* bytes = inode->bytes;
  stat->mode = ApaGet16(bytes + kPfsOffMode);
  stat->attr = ApaGet16(bytes + kPfsOffAttr);
  const uint64_t size = PfsGet64(bytes + kPfsOffSize);
  // The 64-bit size is split in two: 5 GiB, 0x140000000, gives size 0x40000000 and hisize 1.
  stat->size = static_cast<uint32_t>(size);
  stat->hisize = static_cast<uint32_t>(size >> 32);
  std::memcpy(stat->ctime, bytes + kPfsOffCtime, 8);
  std::memcpy(stat->atime, bytes + kPfsOffAtime, 8);
  std::memcpy(stat->mtime, bytes + kPfsOffMtime, 8);
  // The user id is in the low half and the group id in the high half.
  stat->private_0 = ApaGet16(bytes + kPfsOffUid) | (static_cast<uint32_t>(ApaGet16(bytes + kPfsOffGid)) << 16);
  stat->private_1 = ApaGet32(bytes + kPfsOffZonesUsed);
  stat->private_2 = node.self.zone;
  stat->private_3 = node.self.sub;
}

int PfsGetStat(PfsVolume& volume, const std::string& path, iox_stat_t* stat) {
  if (volume.failed) return -IO_EIO;
  PfsNode node;
  const int rc = PfsResolve(volume, path, &node);
  if (rc != 0) return rc;
  PfsStatOf(volume, node, stat);
  return 0;
}

// Just the fields picked by the mask change; the size and the zone counts are out of reach here.
int PfsChangeStat(PfsVolume& volume, const std::string& path, const iox_stat_t& stat, unsigned int mask) {
  return Transaction(volume, [&] {
    PfsNode node;
    int rc = PfsResolve(volume, path, &node);
    if (rc != 0) return rc;
    PfsBlock* inode = PfsInodeBlock(volume, node, &rc);
    if (inode == nullptr) return rc;
    uint8_t* bytes = inode->bytes;
    // The type bits come from the inode, so a file cannot be turned into a folder: mode 0x11FF
    // with 0x2180 given becomes 0x1180.
    if (mask & FIO_CST_MODE)
      ApaPut16(bytes + kPfsOffMode, static_cast<uint16_t>((ApaGet16(bytes + kPfsOffMode) & kPfsModeType) | (stat.mode & 0xFFF)));
    if (mask & FIO_CST_ATTR) {
      // The closed and folder flags belong to the file system and keep their stored values: 0xA0
      // on disk with 0x05 given becomes 0xA5, and with 0 given stays 0xA0.
      const uint16_t kept = ApaGet16(bytes + kPfsOffAttr) & (kPfsAttrClosed | kPfsAttrDir);
      ApaPut16(bytes + kPfsOffAttr, static_cast<uint16_t>((stat.attr & ~(kPfsAttrClosed | kPfsAttrDir)) | kept));
    }
    if (mask & FIO_CST_CT) std::memcpy(bytes + kPfsOffCtime, stat.ctime, 8);
    if (mask & FIO_CST_AT) std::memcpy(bytes + kPfsOffAtime, stat.atime, 8);
    if (mask & FIO_CST_MT) std::memcpy(bytes + kPfsOffMtime, stat.mtime, 8);
    PfsMarkDirty(volume, inode);
    return 0;
  });
}
