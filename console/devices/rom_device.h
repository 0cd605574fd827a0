// The ROM: device rom0: with ROMVER and the ROM's module files, and whatever else the
// IOP's ROM serves from the moment it boots.
#pragma once

// Registers the devices the ROM provides at every IOP boot.
void RegisterRomResidentDevices();
// The 16-byte ROMVER text for the current region ("0220AC20060905": version, region, C for a retail console, date).
const char* RomVersionText();
