#include "net/loopback_listener.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "core/os_error.hpp"
#include "core/task_pool.hpp"

namespace vesko::net {
namespace {

class GrowingTaskQueue final : public httplib::TaskQueue {
 public:
  GrowingTaskQueue(std::string name, std::size_t max_threads)
      : pool_(std::move(name), 0, max_threads) {}
  void enqueue(std::function<void()> task) override { pool_.post(std::move(task)); }
  void shutdown() override { pool_.shutdown(); }

 private:
  TaskPool pool_;
};

}  // namespace

httplib::TaskQueue* new_growing_task_queue(std::string name, std::size_t max_threads) {
  return new GrowingTaskQueue(std::move(name), max_threads);
}

Result<int> bind_loopback(httplib::Server& server, int port) {
  int listener = -1;
  server.set_socket_options([&listener, port](int fd) {
    listener = fd;
    if (port != 0) {
      const int on = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
  });
  // Replies go out as a head and a body write; without this, Nagle's
  // algorithm and the peer's delayed ACK hold the body back for 40 ms.
  server.set_tcp_nodelay(true);
  errno = 0;
  int bound = port;
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    bound = 0;
  }
  if (bound <= 0 || listener < 0) {
    const int error = errno != 0 ? errno : EADDRNOTAVAIL;
    return fail(os_error_text(error));
  }
  // Listening again only raises the backlog of the bound socket.
  if (::listen(listener, SOMAXCONN) != 0) return fail(os_error_text(errno));
  return bound;
}

Result<std::thread> serve_in_background(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  // stop() only works once the server loop runs, so wait for it.
  for (int i = 0; !server.is_running(); ++i) {
    if (i == 5000) {
      thread.detach();  // the loop never started; nothing is left to join
      return fail("the server loop did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return thread;
}

}  // namespace vesko::net
