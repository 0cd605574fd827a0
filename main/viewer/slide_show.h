// Walking a folder's entries picture by picture: the single view (OK on a file) and the
// slide show, with their wrap-around rules and the guard that a pass through the folder
// in which nothing could be shown ends the walk.
#pragma once

#include <functional>

struct ShowOutcome {
  bool loaded;       // the picture could be shown
  int request;       // what the view asked for (ViewRequest)
  bool slideShowOn;  // the slide show's state when the view ended
};

// Shows entries starting at `start` (the single view when slideShowOn is false) until
// the user leaves, the slide show runs out, or a whole pass showed nothing. show(entry,
// slideShowOn) shows one entry. Returns how many pictures were shown.
int WalkPictures(int count, int start, bool slideShowOn,
                 const std::function<ShowOutcome(int entry, bool slideShowOn)>& show);
