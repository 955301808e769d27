#include "net/loopback_listener.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vesko::net {

Result<int> bind_loopback(httplib::Server& server) {
  int listener = -1;
  server.set_socket_options([&listener](int fd) { listener = fd; });
  errno = 0;
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0 || listener < 0) {
    const int error = errno != 0 ? errno : EADDRNOTAVAIL;
    return fail(std::strerror(error));
  }
  // Listening again only raises the backlog of the bound socket.
  if (::listen(listener, SOMAXCONN) != 0) return fail(std::strerror(errno));
  return port;
}

}  // namespace vesko::net
