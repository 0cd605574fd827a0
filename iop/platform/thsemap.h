// IOP semaphores.
#pragma once

struct iop_sema_t {
  unsigned int attr;
  unsigned int option;
  int initial;
  int max;
};

int CreateSema(iop_sema_t* sema);  // semaphore id > 0, or negative
int DeleteSema(int semaId);
int SignalSema(int semaId);
int WaitSema(int semaId);  // gives the IOP up while it waits
int PollSema(int semaId);  // 0 when taken, negative when it would block
