/*
 * Gives names to disc type codes by a linear search of one table and tells which codes count as a
 * recognised disc.
 */
#include "main/launch/disc_types.h"

#include "main/platform/libcdvd.h"

// The no-disc entry must stay first, because DiscTypeName falls back to it. The empty name ends
// the search, so new rows go before it.
const DiscTypeEntry discTypeNames[17] = {
    {SCECdINoD, "!"},
    {SCECdDETCT, "??"},
    {SCECdDETCTCD, "CD ?"},
    {SCECdDETCTDVDS, "DVD ?"},
    {SCECdDETCTDVDD, "DVD 2?"},
    {SCECdUNKNOWN, "???"},
    {SCECdPSCD, "PS1 CD"},
    {SCECdPSCDDA, "PS1 CDDA"},
    {SCECdPS2CD, "PS2 CD"},
    {SCECdPS2CDDA, "PS2 CDDA"},
    {SCECdPS2DVD, "PS2 DVD"},
    {kDiscEsrOff, "ESR DVD (off)"},
    {kDiscEsrOn, "ESR DVD (on)"},
    {SCECdCDDA, "Audio CD"},
    {SCECdDVDV, "Video DVD"},
    {SCECdIllegalMedia, "????"},
    {0, ""},
};

const char* DiscTypeName(int code) {
  for (const DiscTypeEntry& entry : discTypeNames) {
    if (entry.name[0] == '\0') break;
    if (entry.code == code) return entry.name;
  }
  return discTypeNames[0].name;
}

bool DiscTypeRecognised(int code) {
  return (code >= SCECdPSCD && code <= SCECdPS2DVD) || code == SCECdCDDA || code == SCECdDVDV;
}
