/*
 * Mounts the image file under the browser cursor as a virtual card unit and moves the browser into
 * it. The unit's old image is released first, then the folder is prepared, the full path built and
 * the driver called. An image on a hard disk partition also reserves that partition's pfs slot, so
 * that MountPartition does not replace it while the image is in use. The reservation table and
 * mounted flags are shared with the device I/O layer, while imageSlot here remembers which slot to
 * give back.
 */
#include "main/browser/device_io/card_image_mount.h"

#include <cstdio>
#include <cstring>

#include "main/browser/screen/browser_navigation.h"
#include "main/browser/screen/browser_strings.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/display/ui_strings.h"
#include "main/platform/filexio.h"
#include "main/startup/modules.h"
#include "iop/cardimg/cardimg.h"

namespace {

// The pfs slot each unit's image lies in (-1: not in a partition).
int imageSlot[2] = {-1, -1};

const char* UnitDevice(int unit) { return unit == 0 ? "vmc0:" : "vmc1:"; }

// Both images may lie in one partition, so the reservation passes to the other unit if that still
// needs it. With both in slot 2, releasing unit 0 sets partitionSlotReservation[2] to 1, not -1.
// The other unit's mounted flag is checked too, because UnmountAllBrowserMounts clears the flags
// but not imageSlot.
void ReleaseUnit(int unit) {
  const int other = 1 - unit;
  const int slot = imageSlot[unit];
  if (slot >= 0 && slot < kPartitionSlotCount)
    partitionSlotReservation[slot] = vmcMounted[other] && imageSlot[other] == slot ? other : -1;
  imageSlot[unit] = -1;
  fileXioUmount(UnitDevice(unit));
  vmcMounted[unit] = 0;
}

}  // namespace

bool CardImagePath(const char* preparedFolder, const char* name, char* out) {
  const int length = std::snprintf(out, kPathSize, "%s%s", preparedFolder, name);
  // A cut path would name another file: the driver would open that one for writing.
  if (length < 0 || length >= kPathSize) return false;
  if (std::strncmp(out, "host:", 5) != 0) return true;
  // The host driver takes "host:dir\file".
  if (out[5] == '/') std::memmove(out + 5, out + 6, std::strlen(out + 6) + 1);
  for (char* c = out; *c != '\0'; ++c)
    if (*c == '/') *c = '\\';
  return true;
}

void MountCardImageFromBrowser(BrowserState& state, int unit) {
  if (unit < 0 || unit > 1 || state.cursor < 0 || state.cursor >= state.count) return;
  LoadCardImageModule();
  // Released before PreparePath, so that the old image's slot may be reused for the new one. A
  // failure further down leaves the unit empty.
  if (vmcMounted[unit]) ReleaseUnit(unit);

  char prepared[kPathSize];
  const int prepareResult = PreparePath(state.path, prepared);
  // Only 0 to 3 is a pfs slot; 99 (done, no partition) becomes -1.
  const int slot = prepareResult >= 0 && prepareResult < kPartitionSlotCount ? prepareResult : -1;
  char imagePath[kPathSize];
  const char* name = state.list[state.cursor].name;
  if (!CardImagePath(prepared, name, imagePath)) {
    char text[kPathSize + 96];
    std::snprintf(text, sizeof text, "\n'%s vmc%d:'\n\"%s\" %s.", UiString(kUiMount), unit, name,
                  UiString(kUiIsNotFound));
    // Serves as a plain message box: the answer is not used.
    AskYesNo(text);
    state.redraw = true;
    return;
  }

  const int result = fileXioMount(UnitDevice(unit), imagePath, 0);
  if (result < 0) {
    char text[kPathSize + 96];
    if (result == kVmcImageInUse)
      std::snprintf(text, sizeof text, "\n'%s vmc%d:' for \"%s\"\nThe image is in use by another program.",
                    UiString(kUiMount), unit, imagePath);
    else
      std::snprintf(text, sizeof text, "\n'%s vmc%d:' for \"%s\"\nResult=%d", UiString(kUiMount), unit,
                    imagePath, result);
    AskYesNo(text);
    state.redraw = true;
    return;
  }
  // While the image is mounted its partition keeps its slot.
  if (slot >= 0) partitionSlotReservation[slot] = unit;
  imageSlot[unit] = slot;
  vmcMounted[unit] = 1;
  std::snprintf(state.path, sizeof state.path, "%s/", UnitDevice(unit));
  std::snprintf(state.filter, sizeof state.filter, "*");
  RequestRefresh(state);
}
