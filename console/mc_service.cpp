// Until the memory-card service is modelled: both slots are empty.
#include "main/platform/libmc.h"

namespace {
int pendingResult = 0;
bool pending = false;
// Holds one result, not a list: a second call before mcSync overwrites the first. The 0 returned
// here says only that the request was taken; its outcome reaches the caller through mcSync.
int Queue(int result) {
  pendingResult = result;
  pending = true;
  return 0;
}
}  // namespace

int mcInit(int) { return 0; }
int mcReset() { return 0; }
int mcGetInfo(int, int, int* type, int* freeClusters, int* format) {
  if (type) *type = sceMcTypeNoCard;
  if (freeClusters) *freeClusters = 0;
  if (format) *format = 0;
  return Queue(sceMcResNoCard);
}
int mcGetDir(int, int, const char*, unsigned, int, sceMcTblGetDir*) { return Queue(sceMcResNoCard); }
int mcMkDir(int, int, const char*) { return Queue(sceMcResNoCard); }
int mcDelete(int, int, const char*) { return Queue(sceMcResNoCard); }
int mcSetFileInfo(int, int, const char*, const sceMcTblGetDir*, unsigned) { return Queue(sceMcResNoCard); }
int mcOpen(int, int, const char*, int) { return Queue(sceMcResNoCard); }
int mcClose(int) { return Queue(sceMcResNoCard); }
int mcRead(int, void*, int) { return Queue(sceMcResNoCard); }
int mcWrite(int, const void*, int) { return Queue(sceMcResNoCard); }
int mcSeek(int, int, int) { return Queue(sceMcResNoCard); }
// Hands each queued result out once: the first call returns 1 and clears the flag, the next
// returns -1 until another request is made. The command written is 0 whichever function queued the
// result.
int mcSync(int, int* command, int* result) {
  if (!pending) return -1;
  pending = false;
  if (command) *command = 0;
  if (result) *result = pendingResult;
  return 1;
}
