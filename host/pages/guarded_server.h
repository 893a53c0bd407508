// The HTTP server with the page host's connection limits. A connection is given a thread only once
// its whole header block has arrived: until then one gate thread watches every such connection, so
// clients that trickle their headers hold no thread, and each gets 408 at the header deadline, 431
// past the header size or count, 503 when the caps on such connections make room for newer ones.
// A served request holds a worker slot while it runs but not while it waits for its client; its body
// must keep a minimum rate over a sliding window. Past the line of requests waiting for a worker, and
// past the connections the host may hold open, clients get 503 with Retry-After.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include <httplib.h>

#include "host/pages/connection_threads.h"
#include "host/pages/page_settings.h"
#include "host/pages/worker_slots.h"

namespace zemra::host::pages {

// What the request being served on this thread knows of its connection.
struct ConnectionState {
  std::atomic<bool> bodyTooSlow{false};  // a read of the body missed its deadline
};

// Returns the connection of the request that the calling worker serves, or null outside a request.
// Pages read it on the handler's thread (a pump thread of theirs must be given the pointer).
ConnectionState* CurrentConnection();

class GuardedServer : public httplib::Server {
 public:
  // `settings.maxConnections` is taken as it is: the caller lowers it below the descriptor limit.
  explicit GuardedServer(const PageSettings& settings);
  ~GuardedServer() override;

 private:
  class Gate;
  // Called by the library for each accepted connection, on its accept thread (our task queue runs
  // each task at once): hands the connection to the gate, which never blocks.
  bool process_and_close_socket(socket_t sock) override;
  // On the gate's thread: gives a connection whose headers are in a thread of its own, which waits
  // for a worker slot (or answers 503 when the line for one is full, or no thread is to be had).
  void Admit(int fd);
  // On the connection's thread, holding a slot: serves its one request; the caller closes it.
  void Serve(socket_t sock);
  // Closes a connection that the server took and counts it gone.
  void Close(int fd);
  // Starts the gate and the slots; Stop closes the connections still at the gate, turns the line
  // away and waits for the requests being served.
  void Start();
  void Stop();

  PageSettings m_settings;
  std::atomic<uint64_t> m_open{0};  // connections taken and not yet closed
  std::unique_ptr<WorkerSlots> m_slots;
  std::unique_ptr<ConnectionThreads> m_threads;
  std::unique_ptr<Gate> m_gate;
};

}  // namespace zemra::host::pages
