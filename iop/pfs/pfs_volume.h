// A mounted partition file system: the sector access it goes through, its metadata
// block cache, the journal that commits changed blocks, and the zone bitmaps.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "iop/pfs/pfs_dir_index.h"
#include "iop/pfs/pfs_layout.h"

// Sector access to one APA partition set: part 0 the main partition, part k its k-th
// sub-partition (in the order of the main header's sub table). Sectors count from the
// start of the part. The transfer gives 0 or a negative code.
struct PfsBlockDevice {
  void* context = nullptr;
  int (*transfer)(void* context, uint32_t part, uint32_t sector, uint32_t count, void* buffer,
                  bool write) = nullptr;
  uint32_t parts = 0;
  uint32_t partSectors[kPfsMaxParts] = {};
  // Tells the partition driver that the partition is damaged (it records it on the
  // disk); may be null.
  void (*markDamaged)(void* context) = nullptr;
};

// One cached 1 KiB metadata block. Dirty blocks stay until the journal commits them;
// pinned ones hold a pending journal's copy on a read-only mount.
struct PfsBlock {
  uint8_t bytes[kPfsBlockSize] = {};
  bool dirty = false;
  bool descriptor = false;  // an inode or continuation: sealed before it is written
  bool verified = false;    // its checksum was found right (only this cache changes it)
  bool pinned = false;
  uint64_t key = 0;  // where it belongs: part << 32 | sector
};

struct PfsPartState {
  uint32_t zones = 0;
  uint32_t firstUsable = 0;  // zones before it hold the volume's own structures
  uint32_t bitmapSector = 0;
  uint32_t freeZones = 0;
  std::vector<uint8_t> bitmap;  // one bit per zone, 1 = used (mirrors the on-disk chunks)
};

struct PfsVolume {
  PfsBlockDevice device;
  PfsSuperblock super;
  uint32_t spz = 0;  // sectors per zone
  uint32_t parts = 0;
  bool readOnly = false;
  bool failed = false;  // an I/O error happened: no further access
  bool damageNoted = false;
  std::vector<PfsPartState> part;
  std::map<uint64_t, std::unique_ptr<PfsBlock>> blocks;
  uint32_t dirtyBlocks = 0;
  std::vector<PfsBlock*> dirty;  // the dirty blocks, so a commit need not walk the cache
  // The log header's second sector holds zeros on the disk (an empty header was the last
  // one written): a header whose entries fit its first sector need not write it again.
  bool logTailZero = false;
  uint64_t commits = 0;
  PfsDirIndexes dirIndexes;
};

constexpr int kPfsMountRefuseErrors = 4;  // mount flag: refuse a volume with an error recorded

// Mount: checks the superblock against the partition set, replays a pending journal
// before any other metadata is read (in memory only on a read-only mount), formats the
// bitmaps of sub-partitions added since the last mount and loads the bitmaps.
// 0, -5 for a volume that is not there or damaged, -5 on an I/O error.
int PfsMount(const PfsBlockDevice& device, bool readOnly, PfsVolume* volume, int flags = 0);
// Commits what is pending; the volume stays usable.
int PfsSync(PfsVolume& volume);

// Sector transfers inside the volume's parts; an I/O error fails the volume.
int PfsTransfer(PfsVolume& volume, uint32_t part, uint32_t sector, uint32_t count, void* buffer,
                bool write);

// Metadata blocks. Get reads the block when it is not cached (null and *error set on
// failure); Fresh gives a zeroed block without reading, for a newly allocated zone.
PfsBlock* PfsGetBlock(PfsVolume& volume, uint32_t part, uint32_t sector, int* error);
PfsBlock* PfsFreshBlock(PfsVolume& volume, uint32_t part, uint32_t sector);
void PfsMarkDirty(PfsVolume& volume, PfsBlock* block);
// Reads an inode (SEGD) or continuation (SEGI) at the start of a zone and checks its
// magic, checksum and extent range; null and -5 when it does not hold.
PfsBlock* PfsGetDescriptor(PfsVolume& volume, const PfsExtent& at, uint32_t magic, int* error);
// Records that a damaged structure or an I/O error was met: the status bit in the
// superblock (the check reports it) and the partition driver's damage mark.
void PfsNoteDamage(PfsVolume& volume);

// The journal: seals dirty descriptors, writes their copies to the log, the header with
// the entry count, the blocks in place, then the empty header. Drops clean blocks when
// the cache has grown. Nothing to do when no block is dirty.
int PfsCommit(PfsVolume& volume);
// Forgets every uncommitted change (after an operation failed half-way): dirty blocks
// are dropped and the bitmaps reloaded from what is on disk.
void PfsDiscard(PfsVolume& volume);
// Mount-time journal handling: replays a valid header with entries, then leaves an
// empty header (read-write), or pins the copies over their targets (read-only).
int PfsReplayJournal(PfsVolume& volume);
// The 1 KiB header of an empty journal.
void PfsEmptyLogHeader(uint8_t* header);

// Zones.
inline uint32_t PfsZoneSector(const PfsVolume& volume, uint32_t zone) { return zone * volume.spz; }
inline uint32_t PfsZoneSize(const PfsVolume& volume) { return volume.super.zoneSize; }
// Whether the extent names zones a file may hold: inside its part and past the
// structures of the volume itself.
bool PfsExtentInside(const PfsVolume& volume, const PfsExtent& extent);

// The zone counts of the parts and where their usable zones start (past the main
// partition's reserved area, superblock, bitmap and log; past a sub's header and bitmap).
void PfsSetPartLimits(PfsVolume& volume);

// Bitmaps.
int PfsLoadBitmaps(PfsVolume& volume);
bool PfsZoneUsed(const PfsVolume& volume, uint32_t part, uint32_t zone);
int PfsMarkZones(PfsVolume& volume, const PfsExtent& extent, bool used);
uint64_t PfsFreeZones(const PfsVolume& volume);
uint64_t PfsTotalZones(const PfsVolume& volume);
// Finds free zones in one part: the first run of exactly `length` free zones (or the
// longest free run shorter than that, when `longest`) starting at or after `from`.
// Marks nothing. False when none.
bool PfsFindRun(const PfsVolume& volume, uint32_t part, uint32_t from, uint32_t length, PfsExtent* run);
// How many free zones follow on from `zone` (itself included), at most `limit`.
uint32_t PfsFreeRunAt(const PfsVolume& volume, uint32_t part, uint32_t zone, uint32_t limit);
// Takes zones: a run of up to `wanted` zones, searched from (part, from) to the part's
// end with halving lengths, then in the other parts, then from the part's start. The
// run is marked used. -28 when the volume is full.
int PfsAllocate(PfsVolume& volume, uint32_t part, uint32_t from, uint32_t wanted, PfsExtent* run);
