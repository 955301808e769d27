// Binds an embedded HTTP server (cpp-httplib) to 127.0.0.1 at a port the
// system picks, or at a given one. The listener gets a full backlog (the library's own is 5,
// which drops connections when many clients arrive at once) and no
// SO_REUSEPORT, so no other process can share the port. Replies are sent
// without Nagle delays.
#pragma once

#include <cstddef>
#include <string>
#include <thread>

#include "core/result.hpp"

namespace httplib {
class Server;
class TaskQueue;
}  // namespace httplib

namespace vesko::net {

// The bound port, or the system's error text. `port` 0 lets the system pick
// a free one; a given port may be taken again at once after an earlier
// listener on it closed (connections it left waiting do not block it).
Result<int> bind_loopback(httplib::Server& server, int port = 0);

// A task queue for `server.new_task_queue` whose threads start as
// connections arrive (each thread keeps one connection), up to `max_threads`,
// rather than all of them when the server starts.
httplib::TaskQueue* new_growing_task_queue(std::string name, std::size_t max_threads);

// Serves the bound `server` on a new thread; returns once it accepts
// requests (server.stop() then ends it; join the thread afterwards).
Result<std::thread> serve_in_background(httplib::Server& server);

}  // namespace vesko::net
