// Drawing of the hard-disk manager: the disk's state and the highlighted partition's
// details in the left half, the partition list in the right half, and the help line
// texts its pop-ups share.
#pragma once

struct HddScreenState {
  int cursor;  // the highlighted record
  int top;     // the first record on screen
};
extern HddScreenState hddScreen;

// How many names the list shows at once.
int HddVisibleLines();
// Keeps the highlight within the table and on screen.
void ClampHddCursor();
// Clears the screen and draws both halves (not the screen template).
void DrawHddManager();
// "ÿ0:OK ÿ1:Cancel ÿ3:Back" with the first two symbols exchanged when the buttons are.
void OkCancelBackHelp(char* out, int size);
// The ring of 360 radial strokes: stroke i in colour 5 while i * 100 / 360 is below
// percent, else colour 6, clockwise from the top, with "percent% FREE" in its middle.
void DrawUsageRing(int centreX, int centreY, int percent);
