// Building a fresh file system on a mounted image: erase, superblock, FAT, root folder.
#pragma once

#include "iop/cardimg/card_image.h"

// 0, or a negative code; the card is then set up as the new file system. Images of more
// than 32 MiB (more than one indirect FAT cluster) are refused: their layout was never
// proven to keep the FAT clear of the data clusters.
int CardFormat(CardImage* card);
