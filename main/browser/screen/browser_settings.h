// The browser settings screen (L1): how entries are shown and sorted, and the title
// font that the "Game Title" view uses.
#pragma once

// true when a setting differs from its value when the screen opened.
bool RunBrowserSettings();
// Loads "KST:/DIRAD100.AVU" once as the title font (exactly 55016 bytes); after a file
// that does not open no further attempt is made until ForgetTitleFontFailure.
void LoadTitleFontOnce();
void ForgetTitleFontFailure();
