// A read-only check of a disk's partition chain: broken links, bad checksums, overlaps,
// misaligned partitions, sub-partition tables that do not match their sub-partitions, a
// journal that still holds entries and error sectors that are not clean. It reads the
// sectors directly and changes nothing.
#pragma once

#include <string>
#include <vector>

#include "iop/apadisk/apa_disk.h"

// Appends one line per problem; returns their count. Space outside the chain on 128 MiB
// boundaries (left by a PC installer, and taken back by the next allocation) is no
// problem: it is described in `unused` when that is given.
int ApaCheckDisk(const ApaDisk& disk, std::vector<std::string>& problems,
                 std::vector<std::string>* unused = nullptr);
