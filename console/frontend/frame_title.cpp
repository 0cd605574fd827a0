/*
 * Joins the fixed name and, when present, the reach text.
 */
#include "console/frontend/frame_title.h"

std::string WindowTitleFor(const std::string& ftpReach) {
  return ftpReach.empty() ? "kestrel" : "kestrel - " + ftpReach;
}
