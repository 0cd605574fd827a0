#include "console/devices/prompt_acks.h"

#include <atomic>

extern "C" {
#include "lwip/priv/tcp_priv.h"
#include "lwip/tcpip.h"
}

namespace {

std::atomic<bool> pending{false};
tcpip_callback_msg* message = nullptr;

// Runs on the stack's thread. The fast timer's pass sends every delayed ACK (and a FIN
// still waiting for room) of the open connections; calling it between its own ticks
// changes nothing else, since the slow timer keeps its own count.
void SendDelayedAcknowledgements(void*) {
  pending.store(false);
  tcp_fasttmr();
}

}  // namespace

void RequestPromptAcknowledgements() {
  // Only the caller that set the pending mark goes on, so one message is made and
  // posted at a time; the mark's exchange orders the message between threads.
  if (pending.exchange(true)) return;
  if (message == nullptr) message = tcpip_callbackmsg_new(SendDelayedAcknowledgements, nullptr);
  // A full mailbox (or no message) drops the request; the stack's own timer then acks.
  if (message == nullptr || tcpip_callbackmsg_trycallback(message) != ERR_OK) pending.store(false);
}
