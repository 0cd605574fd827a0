// At a start, a boot path whose folder is missing on its device is said in one line
// with the way to make it: kestrel saves its configuration beside the program, and the
// configuration writer makes no folders.
#pragma once

#include <string>

#include "console/console_model.h"

// The line for settings.bootPath ("" when its folder is there, lies on a device not yet
// served, or is the device's root). Needs the console powered on.
std::string MissingBootFolderHint(const ConsoleSettings& settings);
