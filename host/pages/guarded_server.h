// The HTTP server with the page host's connection limits. A connection is given a worker only once
// its whole header block has arrived: until then one gate thread watches every such connection, so
// clients that trickle their headers hold no worker, and each gets 408 at the header deadline, 431
// past the header size or count. A served request's body must keep a minimum average rate.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include <httplib.h>

#include "host/pages/page_settings.h"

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
  explicit GuardedServer(const PageSettings& settings);
  ~GuardedServer() override;

 private:
  class Gate;
  // Called by the library for each accepted connection, on its accept thread (our task queue runs
  // each task at once): hands the connection to the gate, which never blocks.
  bool process_and_close_socket(socket_t sock) override;
  // On a worker: serves the one request of a connection whose headers are in, then closes it.
  void Serve(socket_t sock);
  // Starts the gate and the workers; Stop ends them, closing the connections still at the gate.
  void Start();
  void Stop();

  PageSettings m_settings;
  std::unique_ptr<Gate> m_gate;
  std::unique_ptr<httplib::ThreadPool> m_workers;
};

}  // namespace zemra::host::pages
