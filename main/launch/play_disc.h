// The built-in command PS2Disc: starts what is in the drive.
#pragma once

void PlayDisc();
