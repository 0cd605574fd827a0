// The disc (cdfs:) through the disc file driver's directory service, once the drive
// reports a PlayStation disc.
#include <cstring>

#include "main/browser/listing/device_listers.h"
#include "main/browser/listing/file_list.h"
#include "main/config/settings.h"
#include "main/launch/disc_check.h"
#include "main/platform/libcdvd.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"

namespace {

constexpr int64_t kDiscWaitMillis = 500;
// The wait also ends after this many drive queries, so that a clock that does not move
// cannot hold the browser.
constexpr int kDiscWaitQueries = 100000;

bool PlayStationDisc(int type) { return type >= SCECdPSCD && type <= SCECdPS2DVD; }
bool Settled(int type) { return PlayStationDisc(type) || type == SCECdCDDA || type == SCECdDVDV; }

TocEntry records[kFileListSize];

}  // namespace

int ListDisc(const char* path, FileEntry* entries) {
  LoadCdvdModule();
  int type = sceCdGetDiskType();
  if (type < SCECdUNKNOWN + 1) {
    const int64_t start = TimerNow();
    for (int query = 0; query < kDiscWaitQueries && !Settled(type); ++query) {
      if (type == SCECdINoD) return 0;
      if (TimerNow() - start >= kDiscWaitMillis) break;
      type = sceCdGetDiskType();
    }
  }
  if (type == SCECdINoD) return 0;
  if (!PlayStationDisc(type)) {
    if (CurrentSettings().Init_CDVD_Check) CheckDisc();
    return 0;
  }
  CDVD_FlushCache();
  const char* colon = std::strchr(path, ':');
  int count = CDVD_GetDir(colon == nullptr ? "/" : colon + 1, nullptr, CDVD_GET_FILES_AND_DIRS, records,
                          kFileListSize, nullptr);
  if (count > kListerRoom) count = kListerRoom;
  int made = 0;
  for (int i = 0; i < count; ++i) {
    TocEntry& record = records[i];
    record.filename[sizeof record.filename - 1] = '\0';
    const bool folder = (record.fileProperties & 0x02) != 0;
    if (folder && IsDotName(record.filename)) continue;
    FillEntry(entries[made++], record.filename, folder ? kSynthFolderAttr : kSynthFileAttr,
              folder ? 0 : record.fileSize);
  }
  listing.sizesValid = true;
  return made;
}
