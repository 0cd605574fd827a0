// The EE's USB keyboard client.
#pragma once

int PS2KbdInit();
int PS2KbdClose();
int PS2KbdRead(char* key);
