/*
 * Moves the browser through folders by editing state.path and asking for a rebuild that
 * RebuildList carries out later. GoUp and EnterFolder read no folder themselves: they change the
 * path and set the refresh flag through RequestRefresh, GoUp also with the entry the cursor should
 * return to. RebuildList then fills the list, places the cursor and drops the marks. ClampScroll
 * has to follow it, and follow ToggleMarkAndAdvance, because both can leave the cursor or the
 * scroll position outside the list.
 */
#include "main/browser/screen/browser_navigation.h"

#include <cstdio>
#include <cstring>

#include "main/browser/device_io/device_io.h"
#include "main/browser/listing/file_list.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"

namespace {

constexpr int kVmcDevctlFreeBytes = 0x564D4302;
constexpr int kPfsDevctlZoneSize = 0x5001;
constexpr int kPfsDevctlFreeZones = 0x5002;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Bytes free on the device of the folder; false when the device gives no figure.
bool FreeSpaceOf(const char* path, int64_t* bytes) {
  if (StartsWith(path, "mc")) {
    int type = 0, freeClusters = 0, format = 0, result = 0;
    mcGetInfo(path[2] == '1' ? 1 : 0, 0, &type, &freeClusters, &format);
    // libmc works in the background: type and freeClusters hold the answer only once mcSync has
    // waited for it.
    mcSync(MC_WAIT, nullptr, &result);
    *bytes = static_cast<int64_t>(freeClusters) * (type == sceMcTypePS1 ? 8192 : 1024);
    return true;
  }
  if (StartsWith(path, "vmc")) {
    char device[6];
    // Five characters are exactly "vmc0:" or "vmc1:", and with the terminator they fill the six
    // bytes.
    std::snprintf(device, sizeof device, "%.5s", path);
    const int free = fileXioDevctl(device, kVmcDevctlFreeBytes, nullptr, 0, nullptr, 0);
    *bytes = free < 0 ? 0 : free;
    return true;
  }
  if (StartsWith(path, "hdd0:/") && path[6] != '\0') {
    const int slot = LatestPartitionSlot();
    if (slot < 0) return false;
    char device[8];
    std::snprintf(device, sizeof device, "pfs%d:", slot);
    // Free zones times zone size, multiplied in 64 bits: a million zones of 8192 bytes are
    // 8192000000, more than an int holds.
    const int zones = fileXioDevctl(device, kPfsDevctlFreeZones, nullptr, 0, nullptr, 0);
    const int zoneSize = fileXioDevctl(device, kPfsDevctlZoneSize, nullptr, 0, nullptr, 0);
    *bytes = zones < 0 || zoneSize < 0 ? 0 : static_cast<int64_t>(zones) * zoneSize;
    return true;
  }
  return false;
}

}  // namespace

bool RootLikeFolder(const char* path) { return path[0] == '\0' || std::strcmp(path, "hdd0:/") == 0; }

void GoUp(BrowserState& state) {
  char* path = state.path;
  size_t length = std::strlen(path);
  if (length == 0) return;  // the device list has no parent
  // "mc0:/SAVES/" loses its last slash, is split at the one before and becomes "mc0:/" with
  // "SAVES" to restore. The name is copied before the path is cut, since left points into the
  // path.
  if (path[length - 1] == '/') path[--length] = '\0';
  char* slash = std::strrchr(path, '/');
  const char* left = slash == nullptr ? path : slash + 1;
  char name[sizeof state.restoreName];
  // From a device's top folder ("mc0:") the device list, with the cursor on the device.
  std::snprintf(name, sizeof name, "%s", left);
  if (slash == nullptr) path[0] = '\0';
  else slash[1] = '\0';
  RequestRefresh(state, name);
}

void EnterFolder(BrowserState& state, const char* name) {
  if (std::strcmp(name, "..") == 0) {
    GoUp(state);
    return;
  }
  const size_t length = std::strlen(state.path);
  // The new length is the path, the name and one slash; it must stay below the array size to leave
  // room for the terminator.
  if (length + std::strlen(name) + 1 >= sizeof state.path) return;  // no room for a deeper path
  std::snprintf(state.path + length, sizeof state.path - length, "%s/", name);
  RequestRefresh(state);
}

void RebuildList(BrowserState& state) {
  state.count = BuildFileList(state.path, state.filter, state.list, state.mode);
  state.freeSpaceShown = state.mode == 0 && FreeSpaceOf(state.path, &state.freeSpace);
  state.cursor = 0;
  state.top = 0;
  if (state.restoreName[0] != '\0') {
    for (int i = 0; i < state.count; ++i) {
      if (std::strcmp(state.list[i].name, state.restoreName) == 0) {
        state.cursor = i;
        // Shows up to three entries above the restored one; for entry 1 this gives -2, which
        // ClampScroll raises to 0.
        state.top = i - 3;
        break;
      }
    }
    state.restoreName[0] = '\0';
  }
  // Marks are kept by list index, so they mean nothing once the list is rebuilt.
  ClearMarks(state);
  state.refresh = false;
  state.redraw = true;
}

void ClampScroll(BrowserState& state) {
  if (state.top > state.count - state.rows) state.top = state.count - state.rows;
  if (state.top < 0) state.top = 0;
  if (state.cursor >= state.count) state.cursor = state.count - 1;
  if (state.cursor < 0) state.cursor = 0;
  // With 22 rows, top 0 and cursor 1000, top becomes 979 and the cursor sits on the last visible
  // row.
  if (state.cursor >= state.top + state.rows) state.top = state.cursor - state.rows + 1;
  if (state.cursor < state.top) state.top = state.cursor;
}

bool MarkingAllowedHere(const BrowserState& state) { return !RootLikeFolder(state.path); }

void ToggleMarkAndAdvance(BrowserState& state) {
  if (MarkingAllowedHere(state) && state.cursor > 0 && state.cursor < state.count) {
    uint8_t& mark = state.marks[state.cursor];
    mark = mark ? 0 : 1;
    state.markCount += mark ? 1 : -1;
  }
  // Advances even where nothing was marked, and may step past the last entry until ClampScroll
  // runs.
  ++state.cursor;
}

void ReverseMarks(BrowserState& state) {
  if (!MarkingAllowedHere(state)) return;
  state.markCount = 0;
  for (int i = 0; i < state.count; ++i) {
    if (i == 0 && std::strcmp(state.list[0].name, "..") == 0) continue;
    state.marks[i] = state.marks[i] ? 0 : 1;
    state.markCount += state.marks[i];
  }
}

void ClearMarks(BrowserState& state) {
  std::memset(state.marks, 0, sizeof state.marks);
  state.markCount = 0;
}

void SetBrowserMessage(BrowserState& state, const char* text) {
  std::snprintf(state.message, sizeof state.message, "%s", text);
  state.showingResult = true;
  state.redraw = true;
}

void RequestRefresh(BrowserState& state, const char* restoreName) {
  state.refresh = true;
  // Without a name, one left by an earlier request stays in force.
  if (restoreName != nullptr) std::snprintf(state.restoreName, sizeof state.restoreName, "%s", restoreName);
}
