#include "main/viewer/slide_show.h"

#include "main/viewer/viewer_state.h"

int WalkPictures(int count, int start, bool slideShowOn,
                 const std::function<ShowOutcome(int entry, bool slideShowOn)>& show) {
  if (count <= 0) return 0;
  int current = start < 0 || start >= count ? 0 : start;
  int failuresInARow = 0, shownInPass = 0, shown = 0;
  for (;;) {
    const ShowOutcome outcome = show(current, slideShowOn);
    if (outcome.loaded) {
      failuresInARow = 0;
      ++shownInPass;
      ++shown;
    } else {
      ++failuresInARow;
    }
    const bool wasSlideShow = slideShowOn;
    if (outcome.loaded) slideShowOn = outcome.slideShowOn;
    if (!wasSlideShow && slideShowOn) {
      // Switched on in the single view: the show goes on from the next entry.
      shownInPass = 0;
      current = current + 1 < count ? current + 1 : 0;
      continue;
    }
    if (outcome.loaded && outcome.request == kViewLeave) return shown;
    if (outcome.loaded && outcome.request == kViewPrevious) {
      // Entry 0 of a folder's list is "..": before entry 1 comes the last entry.
      current = current <= 1 ? count - 1 : current - 1;
      continue;
    }
    if (failuresInARow >= count) return shown;  // a whole pass showed nothing
    if (current + 1 < count) {
      ++current;
      continue;
    }
    if (slideShowOn) {
      if (shownInPass == 0) return shown;
      shownInPass = 0;
    }
    current = 0;
  }
}
