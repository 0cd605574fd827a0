// File data: read and written in place through the extents, whole sectors at a time;
// a partial sector is read, patched and written back.
#include <cstring>
#include <vector>

#include "iop/apadisk/apa_header.h"
#include "iop/pfs/pfs_ops.h"

namespace {

constexpr uint32_t kMaxTransferSectors = 2048;  // 1 MiB
constexpr uint32_t kPendingLimit = 64;          // metadata blocks a write may leave uncommitted

uint32_t Smaller(uint64_t a, uint64_t b) { return static_cast<uint32_t>(a < b ? a : b); }

// Moves `size` bytes between the buffer and the node's data at `offset`. With a null
// buffer on a write, zeros are written. A partial sector is read first to keep its
// other bytes, unless the write starts it and reaches `fileEnd`: bytes past the end of
// the file hold nothing.
int Transfer(PfsVolume& volume, const PfsNode& node, uint64_t offset, uint8_t* buffer, uint64_t size, bool write,
             uint64_t fileEnd = UINT64_MAX) {
  static const std::vector<uint8_t> zeros(kMaxTransferSectors * kPfsSectorSize, 0);
  uint8_t bounce[kPfsSectorSize];
  while (size > 0) {
    uint32_t part = 0, sector = 0, run = 0;
    int rc = PfsMapOffset(volume, node, offset, &part, &sector, &run);
    if (rc != 0) return rc;
    const uint32_t inside = static_cast<uint32_t>(offset % kPfsSectorSize);
    if (inside != 0 || size < kPfsSectorSize) {
      const uint32_t count = Smaller(kPfsSectorSize - inside, size);
      if (write && inside == 0 && offset + count >= fileEnd)
        std::memset(bounce, 0, sizeof bounce);
      else if ((rc = PfsTransfer(volume, part, sector, 1, bounce, false)) != 0)
        return rc;
      if (write) {
        if (buffer != nullptr)
          std::memcpy(bounce + inside, buffer, count);
        else
          std::memset(bounce + inside, 0, count);
        rc = PfsTransfer(volume, part, sector, 1, bounce, true);
      } else {
        std::memcpy(buffer, bounce + inside, count);
      }
      if (rc != 0) return rc;
      offset += count;
      size -= count;
      if (buffer != nullptr) buffer += count;
      continue;
    }
    const uint32_t sectors = Smaller(Smaller(run, size / kPfsSectorSize), kMaxTransferSectors);
    void* data = buffer != nullptr ? static_cast<void*>(buffer) : const_cast<uint8_t*>(zeros.data());
    if ((rc = PfsTransfer(volume, part, sector, sectors, data, write)) != 0) return rc;
    const uint64_t bytes = static_cast<uint64_t>(sectors) * kPfsSectorSize;
    offset += bytes;
    size -= bytes;
    if (buffer != nullptr) buffer += bytes;
  }
  return 0;
}

// Data zones a write to `end` needs beyond the node's.
uint64_t ZonesForWrite(const PfsVolume& volume, const PfsNode& node, uint64_t end) {
  const uint64_t capacity = PfsNodeCapacity(volume, node);
  return end <= capacity ? 0 : (end - capacity + PfsZoneSize(volume) - 1) / PfsZoneSize(volume);
}

}  // namespace

int PfsReadFile(PfsVolume& volume, const PfsNode& node, uint64_t offset, void* buffer, uint32_t size) {
  if (volume.failed) return -IO_EIO;
  if (offset >= node.size || size == 0) return 0;
  const uint32_t count = Smaller(size, node.size - offset);
  const int rc = Transfer(volume, node, offset, static_cast<uint8_t*>(buffer), count, false);
  return rc != 0 ? rc : static_cast<int>(count);
}

int PfsWriteFile(PfsVolume& volume, PfsNode& node, uint64_t offset, const void* buffer, uint32_t size) {
  if (volume.readOnly) return -IO_EROFS;
  if (volume.failed) return -IO_EIO;
  if (size == 0) return 0;
  const uint64_t end = offset + size;
  const uint64_t zones = ZonesForWrite(volume, node, end);
  if (zones > PfsFreeZones(volume)) return -IO_ENOSPC;
  // What earlier writes left pending commits before a write takes zones, so that one
  // refused half-way (continuations took the last zones) is undone alone.
  int rc = zones > 0 ? PfsCommit(volume) : 0;
  if (rc != 0) return rc;
  const uint64_t oldSize = node.size;
  if (zones > 0) rc = PfsGrowNode(volume, node, end);
  if (rc == 0 && offset > oldSize) rc = Transfer(volume, node, oldSize, nullptr, offset - oldSize, true);
  if (rc == 0)
    rc = Transfer(volume, node, offset, static_cast<uint8_t*>(const_cast<void*>(buffer)), size, true,
                  end > oldSize ? end : oldSize);
  if (rc == 0 && end > oldSize) {
    PfsBlock* inode = PfsInodeBlock(volume, node, &rc);
    if (inode != nullptr) {
      PfsPut64(inode->bytes + kPfsOffSize, end);
      PfsMarkDirty(volume, inode);
      node.size = end;
    }
  }
  if (rc == 0 && volume.dirtyBlocks >= kPendingLimit) rc = PfsCommit(volume);
  if (rc != 0) {
    PfsDiscard(volume);
    PfsReloadNode(volume, &node);
    return rc;
  }
  return static_cast<int>(size);
}

int PfsCloseWritten(PfsVolume& volume, const PfsNode& node, bool written) {
  if (volume.readOnly || volume.failed) return volume.failed ? -IO_EIO : 0;
  int rc = 0;
  PfsBlock* inode = PfsInodeBlock(volume, node, &rc);
  if (inode == nullptr) return rc;
  if (written) {
    uint8_t stamp[8];
    PfsNow(stamp);
    PfsSetStamps(inode->bytes, stamp);
  }
  ApaPut16(inode->bytes + kPfsOffAttr, static_cast<uint16_t>(ApaGet16(inode->bytes + kPfsOffAttr) | kPfsAttrClosed));
  PfsMarkDirty(volume, inode);
  return PfsCommit(volume);
}

int PfsReloadNode(PfsVolume& volume, PfsNode* node) {
  const PfsExtent self = node->self;
  return PfsLoadNode(volume, self.zone, self.sub, node);
}
