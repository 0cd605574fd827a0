// The ATA driver's services that the partition driver calls: what a disk unit is, sector
// transfers, the write cache, the idle timer, SMART and the disk's identification block.
// Units are 0 (master) and 1 (slave).
#pragma once

#include <cstdint>

struct ata_devinfo_t {
  int exists;          // a device answers on this unit
  int has_packet;      // it is a packet-interface device (not a disk)
  uint32_t total_sectors;
  uint32_t security_status;
};

constexpr int ATA_DIR_READ = 0;
constexpr int ATA_DIR_WRITE = 1;

// Brings the unit up; null when the ATA driver itself cannot work.
ata_devinfo_t* sceAtaInit(int device);
// Moves nsectors 512-byte sectors between buf and the disk from sector lba on. 0 on
// success, negative on failure.
int sceAtaDmaTransfer(int device, void* buf, uint32_t lba, uint32_t nsectors, int dir);
int sceAtaFlushCache(int device);                 // 0 on success
int sceAtaIdle(int device, int period);           // 0 on success
int sceAtaSmartSaveAttr(int device);              // 0 on success
int sceAtaSmartReturnStatus(int device);          // 0: the disk reports no threshold crossed
int sceAtaGetSceId(int device, void* data);       // fills 128 bytes; 0 on success
constexpr unsigned kAtaSceIdSize = 128;

// The network-card base driver's card stop (the disk sits on that card).
void Dev9CardStop();
