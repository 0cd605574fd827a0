// Until the keyboard is modelled: no keyboard client.
#include "main/platform/libkbd.h"

int PS2KbdInit() { return 0; }
int PS2KbdClose() { return 0; }
int PS2KbdRead(char*) { return 0; }
