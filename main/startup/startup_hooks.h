// What the start-up sequence needs from the input, screen and main-loop layers.
#pragma once

void SetSwapKeys(bool swapped);                  // OK and Cancel exchanged
void StartInputForStartup();                     // timer, both pads, keyboard, timer again
void ArmStartupTimers();                         // start delay and automatic entry
void StartupDisplay(int tvMode);                 // screen, fonts, language, skins
int RunMainLoop();                               // never returns on the console
