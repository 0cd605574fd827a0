// Mounting a card image from the browser menu ("Mount vmc0:", "Mount vmc1:"): the image
// file under the cursor is served as vmc0: or vmc1: until the browser closes.
#pragma once

#include "main/browser/screen/browser_state.h"

// Mounts the highlighted file on unit (0 or 1), replacing what the unit held; on success
// the browser shows the unit's top folder, on failure a message with the driver's code.
void MountCardImageFromBrowser(BrowserState& state, int unit);
// The image path the mount hands to the driver for a file of a prepared folder; false
// when the whole path does not fit.
bool CardImagePath(const char* preparedFolder, const char* name, char* out);
