// The IOP side of SIF remote procedure calls: a module registers a server under a
// number, with the function that serves it and the buffer that receives each request,
// and then serves requests one at a time in its own thread.
#pragma once

// Serves one request: the function number, the receive buffer holding the request and
// the request's length. Returns the reply, normally the same buffer.
using SifRpcFunc_t = void* (*)(int function, void* buffer, int length);

struct SifRpcDataQueue_t;

struct SifRpcServerData_t {
  int sid;
  SifRpcFunc_t func;
  void* buff;
  unsigned int buffSize;
  SifRpcFunc_t cfunc;
  void* cbuff;
  SifRpcDataQueue_t* queue;
  SifRpcServerData_t* link;
};

struct SifRpcDataQueue_t {
  int threadId;
  SifRpcServerData_t* link;  // the servers served by this queue
  SifRpcDataQueue_t* next;
};

void sceSifInitRpc(int mode);
// Makes the queue the one that the given thread serves.
void sceSifSetRpcQueue(SifRpcDataQueue_t* queue, int threadId);
// Registers server sid with its function and receive buffer of buffSize bytes; cfunc
// and cbuff (cancel handling) may be null.
void sceSifRegisterRpc(SifRpcServerData_t* server, int sid, SifRpcFunc_t func, void* buff,
                       unsigned int buffSize, SifRpcFunc_t cfunc, void* cbuff,
                       SifRpcDataQueue_t* queue);
// Serves the queue's requests, one at a time, for as long as the IOP runs.
void sceSifRpcLoop(SifRpcDataQueue_t* queue);
