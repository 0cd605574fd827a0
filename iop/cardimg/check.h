// The structure check of a card: superblock, FAT chains, cross-linked and lost
// clusters, folder entry counts. It reads only; each problem is reported as one line.
#pragma once

#include "iop/cardimg/card_image.h"

using CardReportLine = void (*)(void* context, const char* line);

// The number of problems found (0 for a clean card); at most kCardCheckMaxLines are
// reported, the count still covers them all.
int CardCheck(CardImage* card, CardReportLine report, void* context);
constexpr int kCardCheckMaxLines = 1000;
