// The hard-disk manager: the disk's state, its partitions and the installed games, with
// a menu to create, remove, rename and expand partitions and to format the disk.
#pragma once

// Runs the screen until the user leaves it.
void HddManagerScreen();
