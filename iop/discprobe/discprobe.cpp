/*
 * Runs an RPC server thread on the IOP that answers one question about the inserted disc. The
 * entry point creates the thread, the thread registers Serve on its own queue and then loops, and
 * Serve runs the sector check and puts the answer over the request. The queue, server record and
 * buffer are static because the RPC system keeps using them between calls.
 */
#include "iop/discprobe/discprobe.h"

#include <cstdint>
#include <cstring>

#include "iop/platform/cdvdman.h"
#include "iop/platform/loadcore.h"
#include "iop/platform/sifrpc_iop.h"
#include "iop/platform/sysmem.h"
#include "iop/platform/thbase.h"

namespace {

constexpr uint32_t kMarkerSector = 14;
constexpr int kMarkerOffset = 37;
constexpr int kRequestBufferSize = 256;

SifRpcDataQueue_t queue;
SifRpcServerData_t server;
// The receive buffer: a request is read into it and the reply written back over it.
alignas(16) unsigned char requestBuffer[kRequestBufferSize];

// Stores the value low byte first, so -1 becomes four 0xFF bytes.
void WriteResult(void* buffer, int value) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

void* Serve(int function, void* buffer, int length) {
  // Every other function returns its request unchanged.
  if (function == kDiscProbeCheck && length >= 0) WriteResult(buffer, DiscProbeCheckSector());
  return buffer;
}

void ServerThread(void*) {
  sceSifInitRpc(0);
  sceSifSetRpcQueue(&queue, GetThreadId());
  sceSifRegisterRpc(&server, kDiscProbeServerId, Serve, requestBuffer, sizeof requestBuffer,
                    nullptr, nullptr, &queue);
  sceSifRpcLoop(&queue);
}

}  // namespace

int DiscProbeCheckSector() {
  int state = 0;
  CpuSuspendIntr(&state);
  // Interrupts are off during the call so that no other thread can enter the allocator halfway.
  auto* sector = static_cast<unsigned char*>(AllocSysMemory(ALLOC_FIRST, kCdSectorSize, nullptr));
  CpuResumeIntr(state);
  if (sector == nullptr) return -1;
  std::memset(sector, 0, kCdSectorSize);
  sceCdRMode mode{5, 0, 0, 0};
  const int read = sceCdReadDVDV(kMarkerSector, 1, sector, &mode);
  // Blocks until the drive is done; the buffer must not be compared or freed while the read can
  // still fill it.
  sceCdSync(0);
  int result = -1;
  // A read that did not start leaves -1, which keeps "unknown" apart from "no marker".
  if (read > 0) result = std::memcmp(sector + kMarkerOffset, "+NSR", 4) == 0 ? 1 : 0;
  CpuSuspendIntr(&state);
  FreeSysMemory(sector);
  CpuResumeIntr(state);
  return result;
}

int DiscProbeEntry(int, char**) {
  iop_thread_t thread{};
  thread.attr = 0x02000000;  // a C thread
  thread.thread = ServerThread;
  thread.stacksize = 2048;
  thread.priority = 40;
  const int id = CreateThread(&thread);
  // Without a thread nothing would serve requests, so the module asks not to stay loaded.
  if (id <= 0) return MODULE_NO_RESIDENT_END;
  StartThread(id, nullptr);
  return MODULE_RESIDENT_END;
}
