// What is in the disc drive: the drive's type, and the ESR check of DVDs, made once per
// insertion.
#pragma once

extern int rawType;          // the drive's last answer; -1 before the first check
extern int previousRawType;  // the answer before the last check
extern int shownType;        // rawType, or kDiscEsrOff / kDiscEsrOn after a positive ESR check

// Asks the drive for its type (loading the disc driver first when needed) into rawType;
// 1 when the type is recognised, else 0.
int CheckDiscType();
// The check with ESR detection that the main loop and the file browser use; shownType.
int CheckDisc();
