// SIF services of the EE: the RPC layer, module loading into the IOP, IOP reset.
#pragma once

void SifInitRpc(int mode);
void SifExitRpc();
void SifLoadFileInit();
void SifLoadFileExit();
void SifExitIopHeap();

// Starts the module image held in EE memory with the argument block (consecutive
// NUL-terminated texts, total length arglen). Returns the module id (> 0) or a
// negative code; *result receives the module's own start result.
int SifExecModuleBuffer(const void* image, unsigned int size, unsigned int arglen,
                        const char* args, int* result);
// Loads a module by path (rom0:SIO2MAN, or a file the IOP can read).
int SifLoadModule(const char* path, int arglen, const char* args);
int SifLoadModuleEncrypted(const char* path, int arglen, const char* args);
// Module id of a resident module of that name, or negative.
int SifSearchModuleByName(const char* name);

// Reboots the IOP with the given image text; done when SifIopSync returns non-zero.
int SifIopReset(const char* image, int mode);
int SifIopSync();

// The two module-loader patches: loading modules from EE memory, no device-prefix check.
int sbv_patch_enable_lmb();
int sbv_patch_disable_prefix_check();

// RPC client.
struct SifRpcClientData_t {
  int server;  // 0 until bound
  int serverId;
};
int SifBindRpc(SifRpcClientData_t* client, int serverId, int mode);
int SifCallRpc(SifRpcClientData_t* client, int function, int mode, void* send, int sendSize,
               void* receive, int receiveSize, void (*endFunction)(void*), void* endParam);
