// The front door of our two HTTP servers on Windows, until the gate of connection_gate.hpp (an
// epoll loop) has a port of its own: the library accepts and serves each connection itself,
// bounded by the read and write deadlines and the worker pool of limitConnections, so a client
// that drips its request holds a worker for up to the read deadline at a time.
#pragma once

#include <httplib.h>

#include <atomic>
#include <string>

#include "shell/server_stop.hpp"

namespace ordovan::shell {

class ConnectionGate {
 public:
  ConnectionGate(httplib::Server& server, bool) : server_(server) {
    server_.set_keep_alive_max_count(1);
  }
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Listens on host:port (0: any free port) alone (see listenAlone). Returns the port, or -1.
  int bind(const std::string& host, int port) {
    if (port == 0)
      port = server_.bind_to_any_port(host);
    else if (!server_.bind_to_port(host, port))
      port = -1;
    bound_ = port > 0;
    return bound_ ? port : -1;
  }

  // Serves until stop(); returns at once when nothing is bound.
  void run() {
    if (bound_) server_.listen_after_bind();
    ended_ = true;
  }

  // From any thread; a stop before the loop runs waits for it rather than being lost.
  void stop() { stopServerWhenListening(server_, ended_); }
  bool running() const { return server_.is_running(); }

 private:
  httplib::Server& server_;
  bool bound_ = false;
  std::atomic<bool> ended_{false};
};

}  // namespace ordovan::shell
