// Building a fresh file system on a mounted image: erase, superblock, FAT, root folder.
#pragma once

#include "iop/cardimg/card_image.h"

// 0, or a negative code; the card is then set up as the new file system. Cards of 512 KiB
// to 64 MiB are formatted (up to 64 MiB every FAT cluster is listed in the first indirect
// cluster, over as many of its pages as the card has 32 MiB steps); larger ones are refused.
int CardFormat(CardImage* card);
