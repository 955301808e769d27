// Loopback fake HTTP(S) servers for tests: scripted replies per route and a
// record of every request. Each server listens on 127.0.0.1 at a port chosen
// by the system and serves at least 16 requests at once.
//
//   FakeServer server;                                  // or FakeServer::https()
//   server.on("GET", "/a", Reply::text(200, "hello"));
//   server.on("POST", "/b", {Reply::empty(503), Reply::json(200, R"({"ok":1})")});  // in turn
//   server.on("GET", "/c", [](const RecordedRequest& r) { return Reply::text(200, r.target); });
//   ... client request to server.base() + "/a" ...
//   server.requests("/a")[0].header("user-agent")
//
// Unscripted routes answer 404 "not scripted". RefusedPort gives an address
// where nothing accepts connections.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace vesko::fakes {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One scripted reply.
struct Reply {
  int status = 200;
  Headers headers;
  std::string body;
  // Sent with chunked transfer encoding and no Content-Length.
  bool chunked = false;
  // Waited before the status line is sent.
  std::chrono::milliseconds delay_before_head{0};
  // Announce the whole body's length, send only this many bytes, then wait
  // `stall_after_cut` and close the connection.
  std::optional<std::size_t> cut_after;
  std::chrono::milliseconds stall_after_cut{0};

  static Reply empty(int code);
  static Reply text(int code, std::string body);
  static Reply json(int code, std::string body);
  // A redirect to `location` (absolute address or path).
  static Reply redirect(std::string location, int code = 302);

  Reply& with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  Reply& with_delay(std::chrono::milliseconds delay) {
    delay_before_head = delay;
    return *this;
  }
};

struct RecordedRequest {
  std::string method;
  // The raw request target, query included ("/api/launcher/news?take=4").
  std::string target;
  // The path alone.
  std::string path;
  Headers headers;
  std::string body;

  // The first value of header `name` (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

using Handler = std::function<Reply(const RecordedRequest&)>;
// Told of each request with the status and body size of its reply, once the
// reply is chosen (called on a server thread).
using Observer = std::function<void(const RecordedRequest&, int status, std::size_t body_bytes)>;

class FakeServer {
 public:
  // A plain HTTP server.
  FakeServer();
  // A plain HTTP server at a fixed loopback port (0: the system picks one).
  explicit FakeServer(int port);
  // An HTTPS server with a self-signed certificate for 127.0.0.1, made now.
  static std::unique_ptr<FakeServer> https();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https), no trailing slash.
  std::string base() const;

  // Every request for (method, path) gets `reply`.
  void on(std::string method, std::string path, Reply reply);
  // Successive requests get the replies in turn; the last one repeats.
  void on(std::string method, std::string path, std::vector<Reply> replies);
  // Each request gets what `handler` returns (called on a server thread).
  void on(std::string method, std::string path, Handler handler);

  // `observer` is told of every later request.
  void observe(Observer observer);

  // Every request so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  // The requests whose path is `path`.
  std::vector<RecordedRequest> requests(std::string_view path) const;
  void clear_requests();

  // Stops serving: delays still waiting end at once. Called by the destructor.
  void stop();

 private:
  struct Route {
    std::vector<Reply> replies;
    std::size_t next = 0;
    Handler handler;
  };
  explicit FakeServer(std::unique_ptr<httplib::Server> server, bool tls, int port = 0);
  void start(int port);
  Reply reply_for(const RecordedRequest& request);
  // Sleeps for `delay` unless the server stops first; false when it stopped.
  bool wait(std::chrono::milliseconds delay);

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::vector<RecordedRequest> requests_;
  Observer observer_;
};

// A loopback port that refuses connections: bound, never listening, held
// until destroyed so no other test can take it.
class RefusedPort {
 public:
  RefusedPort();
  ~RefusedPort();
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  int port() const { return port_; }
  std::string base() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace vesko::fakes
