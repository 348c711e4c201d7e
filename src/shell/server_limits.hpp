// The limits both of our HTTP servers (browser mode and ordovan-line) put on their connections,
// so that a few clients that connect and then send slowly, or nothing at all, cannot hold every
// worker: a deadline on each read and write, a short wait for a kept-alive connection's next
// request, and a fixed pool of workers large enough that a handful of stalled sockets leaves
// the others free. Connections beyond the pool wait in the library's queue until a worker is
// free, and no more than the pool are ever served at once.
#pragma once

#include <httplib.h>

#include <cstddef>

namespace ordovan::shell {

inline constexpr std::size_t kServerWorkers = 32;
inline constexpr time_t kReadDeadlineSeconds = 5;
inline constexpr time_t kWriteDeadlineSeconds = 10;
inline constexpr time_t kKeepAliveSeconds = 2;

inline void limitConnections(httplib::Server& server) {
  server.set_read_timeout(kReadDeadlineSeconds, 0);
  server.set_write_timeout(kWriteDeadlineSeconds, 0);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerWorkers); };
}

}  // namespace ordovan::shell
