// The disc's start-up file "SYSTEM.CNF": the program to start (BOOT2 for a PS2 disc, BOOT
// for a PS1 disc), its version and video mode; and the three PS1 discs that have none.
#pragma once

#include "main/config/settings.h"

constexpr int kDiscKindNone = 0;
constexpr int kDiscKindPs1 = 1;
constexpr int kDiscKindPs2 = 2;
constexpr int kSystemCnfShortField = 10;  // at most 9 characters
// A start-up file is a few lines; a larger file is taken for a damaged one.
constexpr int kSystemCnfLargest = 64 * 1024;

struct SystemCnf {
  char boot[kPathSize];
  char boot2[kPathSize];
  char version[kSystemCnfShortField];
  char videoMode[kSystemCnfShortField];
  int discKind;
};
extern SystemCnf systemCnf;

// Reads "cdrom0:\SYSTEM.CNF;1" into systemCnf; returns discKind.
int ReadSystemCnf();
// Takes the fields from a start-up file's text (changed in place by the tokenizer) into
// systemCnf, after clearing it; returns discKind.
int ParseSystemCnf(char* text);
