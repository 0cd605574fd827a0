// The IOP's ELF loader as the EE reaches it: reads a program file on a device the IOP can
// open and places its loadable segments into EE memory.
#pragma once

struct t_ExecData {
  int epc;  // entry point
  int gp;   // global pointer
  int sp;
  int dummy;
};

// 0 when the program was loaded (data holds its entry point and global pointer), a
// negative code otherwise. section "all" loads every segment.
int SifLoadElf(const char* path, t_ExecData* data);
