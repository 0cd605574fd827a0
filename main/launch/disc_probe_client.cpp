/*
 * Asks the disc probe server on the IOP, over SIF RPC, whether the disc carries the ESR marker.
 * CheckEsrDisc binds on first use through BindDiscProbe, and the bound flag spares later calls
 * that step.
 */
#include "main/launch/disc_probe_client.h"

#include <cstdint>

#include "iop/discprobe/discprobe.h"
#include "main/platform/sifrpc.h"

namespace {

constexpr int kBindAttempts = 4096;
constexpr int kBindPauseLoops = 65536;

SifRpcClientData_t client;
bool bound = false;
// The request and the reply share one buffer, owned here.
alignas(64) unsigned char buffer[64];

// An empty counting loop: the IOP goes on meanwhile.
void Pause() {
  volatile int count = 0;
  while (count < kBindPauseLoops) count = count + 1;
}

}  // namespace

int BindDiscProbe() {
  if (bound) return 1;
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    if (SifBindRpc(&client, kDiscProbeServerId, 0) < 0) return -1;
    // A bind can succeed while the server is not yet registered; server then stays 0 and the bind
    // is repeated after a pause.
    if (client.server != 0) {
      bound = true;
      return 1;
    }
    Pause();
  }
  return -1;
}

int CheckEsrDisc() {
  if (!bound && BindDiscProbe() < 0) return -1;
  for (int i = 0; i < 4; ++i) buffer[i] = 0;
  if (SifCallRpc(&client, kDiscProbeCheck, 0, buffer, 4, buffer, 4, nullptr, nullptr) < 0)
    return -1;
  // Assembled low byte first; four bytes of 0xFF give -1.
  const uint32_t reply = static_cast<uint32_t>(buffer[0]) | (static_cast<uint32_t>(buffer[1]) << 8) |
                         (static_cast<uint32_t>(buffer[2]) << 16) |
                         (static_cast<uint32_t>(buffer[3]) << 24);
  return static_cast<int>(reply);
}

void ResetDiscProbeClient() {
  bound = false;
  client = SifRpcClientData_t{};
}
