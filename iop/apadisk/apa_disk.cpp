/*
 * Moves sectors between memory and one disk unit, refusing ranges that pass the disk's end and
 * turning transfer failures into -IO_EIO. Units 0 and 1 each have an in-memory overlay of sectors,
 * which reads copy over what the disk returned. Writes bypass it, so an overlaid sector keeps
 * reading as its overlaid bytes until ApaClearOverlay.
 */
#include "iop/apadisk/apa_disk.h"

#include <array>
#include <cstring>
#include <map>

#include "iop/platform/atad.h"
#include "main/platform/io_common.h"

namespace {
constexpr int kOverlayUnits = 2;
std::map<uint32_t, std::array<uint8_t, 512>> overlay[kOverlayUnits];

std::map<uint32_t, std::array<uint8_t, 512>>* OverlayOf(int unit) {
  return unit >= 0 && unit < kOverlayUnits ? &overlay[unit] : nullptr;
}

bool Inside(const ApaDisk& disk, uint32_t sector, uint32_t count) {
  return static_cast<uint64_t>(sector) + count <= disk.totalSectors;
}
}  // namespace

int ApaReadSectors(const ApaDisk& disk, uint32_t sector, uint32_t count, void* buf) {
  if (!Inside(disk, sector, count)) return -IO_EIO;
  if (sceAtaDmaTransfer(disk.unit, buf, sector, count, ATA_DIR_READ) != 0) return -IO_EIO;
  const auto* laid = OverlayOf(disk.unit);
  if (laid == nullptr || laid->empty()) return 0;
  // The map is ordered, so this visits just the overlaid sectors in the range. Inside has already
  // bounded sector + count by totalSectors, so the 32-bit sum cannot wrap.
  for (auto it = laid->lower_bound(sector); it != laid->end() && it->first < sector + count; ++it)
    std::memcpy(static_cast<uint8_t*>(buf) + static_cast<size_t>(it->first - sector) * 512, it->second.data(), 512);
  return 0;
}

void ApaOverlaySector(int unit, uint32_t sector, const uint8_t* bytes) {
  auto* laid = OverlayOf(unit);
  if (laid == nullptr) return;
  std::memcpy((*laid)[sector].data(), bytes, 512);
}

void ApaClearOverlay(int unit) {
  if (auto* laid = OverlayOf(unit)) laid->clear();
}

bool ApaOverlayHeld(int unit) {
  const auto* laid = OverlayOf(unit);
  return laid != nullptr && !laid->empty();
}

int ApaWriteSectors(const ApaDisk& disk, uint32_t sector, uint32_t count, const void* buf) {
  if (!Inside(disk, sector, count)) return -IO_EIO;
  return sceAtaDmaTransfer(disk.unit, const_cast<void*>(buf), sector, count, ATA_DIR_WRITE) == 0
             ? 0
             : -IO_EIO;
}

// Writes up to four sectors at a time: a count of 10 goes out as 4, 4 and 2. After a failure the
// earlier chunks stay zeroed.
int ApaZeroSectors(const ApaDisk& disk, uint32_t sector, uint32_t count) {
  uint8_t zeros[4 * 512];
  std::memset(zeros, 0, sizeof zeros);
  while (count > 0) {
    const uint32_t chunk = count < 4 ? count : 4;
    const int rc = ApaWriteSectors(disk, sector, chunk, zeros);
    if (rc != 0) return rc;
    sector += chunk;
    count -= chunk;
  }
  return 0;
}

int ApaFlushDisk(const ApaDisk& disk) { return sceAtaFlushCache(disk.unit) == 0 ? 0 : -IO_EIO; }
