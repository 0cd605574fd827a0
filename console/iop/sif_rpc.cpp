/*
 * Passes calls between threads through one registry of servers and request queues. SifCallRpc
 * queues a request and waits; the thread in sceSifRpcLoop takes it, runs the server function,
 * copies the reply and marks it done. Both sides give up the IOP lock before they wait. The
 * registry's mutex is held just for bookkeeping, not while a server function runs. A queue must be
 * set and a server registered on it before a client can bind and call.
 */
#include "console/iop/sif_rpc.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "console/iop/iop_lock.h"
#include "iop/platform/sifrpc_iop.h"
#include "main/platform/sifrpc.h"

namespace {

// Lives on the stack of SifCallRpc and is queued by pointer, so it is valid only until done is set
// and the caller wakes.
struct Request {
  SifRpcServerData_t* server;
  int function;
  const void* send;
  int sendSize;
  void* receive;
  int receiveSize;
  bool done = false;
  // Tells a served request from one that a reset ended: both are done, but only the first is
  // answered.
  bool answered = false;
};

// Never destroyed: server threads may still wait on it when the process ends.
struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  // Raised by each reset; a server loop that sees a value other than the one it started with
  // returns.
  unsigned long generation = 1;
  std::map<int, SifRpcServerData_t*> servers;
  std::map<SifRpcDataQueue_t*, std::deque<Request*>> queues;
};

Registry& State() {
  static Registry* registry = new Registry;
  return *registry;
}

constexpr int kNotBound = -1;
constexpr int kServerGone = -2;
constexpr int kRequestTooLarge = -3;

}  // namespace

void SifRpcReset() {
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  ++r.generation;
  r.servers.clear();
  // Requests already taken by a server loop are no longer in a queue, so they are left for that
  // loop to finish.
  for (auto& [queue, requests] : r.queues)
    for (Request* request : requests) request->done = true;  // unanswered: the IOP rebooted
  r.queues.clear();
  r.changed.notify_all();
}

int SifRpcServerCount() {
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  return static_cast<int>(r.servers.size());
}

void sceSifInitRpc(int) {}

void sceSifSetRpcQueue(SifRpcDataQueue_t* queue, int threadId) {
  queue->threadId = threadId;
  queue->link = nullptr;
  queue->next = nullptr;
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  // The lookup alone creates the empty queue.
  r.queues[queue];
}

void sceSifRegisterRpc(SifRpcServerData_t* server, int sid, SifRpcFunc_t func, void* buff,
                       unsigned int buffSize, SifRpcFunc_t cfunc, void* cbuff,
                       SifRpcDataQueue_t* queue) {
  server->sid = sid;
  server->func = func;
  server->buff = buff;
  server->buffSize = buffSize;
  server->cfunc = cfunc;
  server->cbuff = cbuff;
  server->queue = queue;
  server->link = queue->link;
  queue->link = server;
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  // A later registration under the same number replaces the earlier one.
  r.servers[sid] = server;
}

void sceSifRpcLoop(SifRpcDataQueue_t* queue) {
  Registry& r = State();
  unsigned long generation;
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    generation = r.generation;
  }
  for (;;) {
    // Waiting for a request gives the IOP up; serving it takes the IOP again.
    const int depth = IopReleaseAll();
    Request* request = nullptr;
    {
      std::unique_lock<std::mutex> guard(r.mutex);
      r.changed.wait(guard, [&] {
        if (r.generation != generation) return true;
        auto found = r.queues.find(queue);
        return found != r.queues.end() && !found->second.empty();
      });
      // The generation is looked at first, so after a reset the loop ends without taking a
      // request.
      if (r.generation == generation) {
        request = r.queues[queue].front();
        r.queues[queue].pop_front();
      }
    }
    // The registry's mutex is released by now. SifCallRpc locks that mutex while holding the IOP
    // lock, so waiting here with it held could deadlock.
    IopReacquire(depth);
    if (request == nullptr) return;  // the IOP was reset

    SifRpcServerData_t* server = request->server;
    // Fits the server's buffer, because SifCallRpc refuses a sendSize above buffSize.
    std::memcpy(server->buff, request->send, static_cast<size_t>(request->sendSize));
    void* reply = server->func(request->function, server->buff, request->sendSize);
    if (reply != nullptr && request->receive != nullptr && request->receiveSize > 0) {
      // With receiveSize 64 and a 16-byte server buffer as the reply, 16 bytes are copied.
      size_t length = static_cast<size_t>(request->receiveSize);
      // A reply in the receive buffer cannot be longer than that buffer.
      if (reply == server->buff && length > server->buffSize) length = server->buffSize;
      std::memcpy(request->receive, reply, length);
    }
    std::lock_guard<std::mutex> guard(r.mutex);
    // Set only after the reply is copied, since the caller may then return and its request and
    // buffers go away.
    request->done = true;
    request->answered = true;
    r.changed.notify_all();
  }
}

// Returns 0 even when no server is found; client->server tells whether the bind took.
int SifBindRpc(SifRpcClientData_t* client, int serverId, int) {
  if (client == nullptr) return kNotBound;
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  client->serverId = serverId;
  // Not bound yet while no server of that number is registered; the caller retries.
  client->server = r.servers.count(serverId) != 0 ? 1 : 0;
  return 0;
}

int SifCallRpc(SifRpcClientData_t* client, int function, int, void* send, int sendSize,
               void* receive, int receiveSize, void (*endFunction)(void*), void* endParam) {
  if (client == nullptr || client->server == 0) return kNotBound;
  if (sendSize < 0 || (sendSize > 0 && send == nullptr)) return kRequestTooLarge;
  IopLockGuard iop;
  Registry& r = State();
  Request request{nullptr, function, send, sendSize, receive, receiveSize};
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    // Looked up again on each call, because a reset after the bind may have removed the server.
    auto found = r.servers.find(client->serverId);
    if (found == r.servers.end()) return kServerGone;
    if (static_cast<unsigned>(sendSize) > found->second->buffSize) return kRequestTooLarge;
    request.server = found->second;
    r.queues[found->second->queue].push_back(&request);
    r.changed.notify_all();
  }
  // Gives up the caller's own levels as well as the guard's; with one left, the server thread
  // could not run.
  const int depth = IopReleaseAll();
  {
    std::unique_lock<std::mutex> guard(r.mutex);
    r.changed.wait(guard, [&] { return request.done; });
  }
  IopReacquire(depth);
  if (!request.answered) return kServerGone;
  // Runs on the calling thread with the IOP lock held, and only for an answered call.
  if (endFunction != nullptr) endFunction(endParam);
  return 0;
}
