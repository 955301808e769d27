/*
 * Runs a test HTTP or HTTPS server on loopback that answers each method and path with scripted
 * replies or a handler, and records every request. A single handler serves all methods. It records
 * the request, picks a reply under mutex_ and tells any observer, then waits the reply's delay and
 * sends the body whole, chunked or cut short. mutex_ guards the routes, the recorded requests, the
 * observer and the stopping flag, and stop() wakes every delay so pending handlers end.
 * RefusedPort holds a loopback port that accepts no connection.
 */
#include "fakes/fake_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "fakes/self_signed_cert.hpp"
#include "net/loopback_listener.hpp"

namespace vesko::fakes {
namespace {

// Up to this many requests are handled at once, so a handler that blocks does not hold up the
// others below that count.
constexpr std::size_t kWorkerThreads = 32;

// Equal only when both lengths match and each byte matches once folded to lower case. The unsigned
// cast keeps the argument to tolower in range for bytes above 127.
bool iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Removes the first header whose name matches in any letter case and returns its value, so the
// caller decides how to set it afterwards.
std::optional<std::string> take_header(Headers& headers, std::string_view name) {
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (iequals(it->first, name)) {
      std::string value = std::move(it->second);
      headers.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

Reply Reply::empty(int code) {
  Reply r;
  r.status = code;
  return r;
}

Reply Reply::text(int code, std::string body) {
  Reply r = empty(code);
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return r;
}

Reply Reply::json(int code, std::string body) {
  Reply r = empty(code);
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", "application/json");
  return r;
}

Reply Reply::redirect(std::string location, int code) {
  Reply r = empty(code);
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// Returns the first header matching in any letter case, or nothing.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

FakeServer::FakeServer() : FakeServer(std::make_unique<httplib::Server>(), false) {}

FakeServer::FakeServer(int port) : FakeServer(std::make_unique<httplib::Server>(), false, port) {}

std::unique_ptr<FakeServer> FakeServer::https() {
  SelfSignedCert cert = make_self_signed_cert();
  auto server = std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get());
  // Throws when httplib reports the server, built with the generated certificate and key, as not
  // valid.
  if (!server->is_valid()) throw std::runtime_error("could not start the HTTPS fake");
  return std::unique_ptr<FakeServer>(new FakeServer(std::move(server), true));
}

FakeServer::FakeServer(std::unique_ptr<httplib::Server> server, bool tls, int port)
    : server_(std::move(server)), tls_(tls) {
  start(port);
}

FakeServer::~FakeServer() {
  stop();
}

void FakeServer::start(int port) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // Idle kept-alive connections close after one second.
  server_->set_keep_alive_timeout(1);
  const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest record;
    record.method = req.method;
    record.target = req.target;
    record.path = req.path;
    for (const auto& [name, value] : req.headers) {
      // httplib adds these for its own bookkeeping; they were not sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT") {
        continue;
      }
      record.headers.emplace_back(name, value);
    }
    record.body = req.body;
    // The reply is chosen, and the request recorded, before any delay, so requests() already lists
    // a request whose reply is still waiting.
    Reply reply = reply_for(record);
    Observer observer;
    {
      std::lock_guard lock(mutex_);
      observer = observer_;
    }
    if (observer) observer(record, reply.status, reply.body.size());
    // If stop() runs during the delay, the reply becomes a bare 503.
    if (!wait(reply.delay_before_head)) {
      res.status = 503;
      return;
    }
    res.status = reply.status;
    // Content-Type is taken out of the reply headers so the loop below does not set it. The
    // streamed branches pass it to httplib, and bodies that declare none stream as
    // application/octet-stream.
    const std::optional<std::string> declared_type = take_header(reply.headers, "content-type");
    const std::string content_type = declared_type.value_or("application/octet-stream");
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);

    // Shared so the provider lambdas, which httplib calls after this handler returns, keep the
    // body alive.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    if (reply.chunked) {
      res.set_chunked_content_provider(
          content_type, [body](size_t offset, httplib::DataSink& sink) {
            // Two pieces at least, so readers see more than one chunk.
            const size_t piece = std::max<size_t>(1, (body->size() + 1) / 2);
            // Example: a 5-byte body is sent as pieces of 3 and 2 bytes, and an empty body writes
            // nothing and ends at once.
            if (offset < body->size()) {
              const size_t n = std::min(piece, body->size() - offset);
              return sink.write(body->data() + offset, n);
            }
            sink.done();
            return true;
          });
    } else if (reply.cut_after) {
      // The declared length stays the full body size while only cut bytes are written. Example: a
      // 10-byte body cut after 4 writes bytes 0 to 3, then the next call stalls and returns false.
      const size_t cut = std::min(*reply.cut_after, body->size());
      const auto stall = reply.stall_after_cut;
      res.set_content_provider(
          body->size(), content_type,
          [this, body, cut, stall](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset < cut) return sink.write(body->data() + offset, cut - offset);
            // The stall ends early once the server is stopping.
            wait(stall);
            return false;  // closes the connection mid-body
          });
    } else {
      // Whole bodies get back the declared Content-Type; when none was declared, none is set here.
      res.body = std::move(*body);
      if (declared_type) res.set_header("Content-Type", *declared_type);
    }
  };
  // Every method goes to the same handler for any path, and routes_ decides the reply.
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Put(".*", handle);
  server_->Delete(".*", handle);
  server_->Patch(".*", handle);
  server_->Options(".*", handle);
  // The port actually bound is kept for base(), and a failure to bind or to start throws.
  const auto bound = net::bind_loopback(*server_, port);
  if (!bound) throw std::runtime_error("could not bind a fake server: " + bound.error());
  port_ = *bound;
  auto thread = net::serve_in_background(*server_);
  if (!thread) throw std::runtime_error("could not start a fake server: " + thread.error());
  thread_ = std::move(thread).value();
}

void FakeServer::stop() {
  {
    std::lock_guard lock(mutex_);
    // Only the first call stops the server; later calls, including the destructor's, return at
    // once.
    if (stopping_) return;
    stopping_ = true;
  }
  // Waking the delayed handlers first lets their requests finish before server_->stop() and the
  // join wait on them.
  stopping_cv_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool FakeServer::wait(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // A zero or negative delay does not wait but still reports whether stopping has begun.
  if (delay.count() <= 0) return !stopping_;
  // True only when the whole delay passed without a stop.
  return !stopping_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

std::string FakeServer::base() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeServer::on(std::string method, std::string path, Reply reply) {
  on(std::move(method), std::move(path), std::vector<Reply>{std::move(reply)});
}

// Replaces any earlier script for the same method and path, and starts again at the first reply.
void FakeServer::on(std::string method, std::string path, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  Route route;
  route.replies = std::move(replies);
  routes_[{std::move(method), std::move(path)}] = std::move(route);
}

void FakeServer::on(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  Route route;
  route.handler = std::move(handler);
  routes_[{std::move(method), std::move(path)}] = std::move(route);
}

// The request is recorded before the route lookup, so requests with no script are listed too and
// get a 404.
Reply FakeServer::reply_for(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const auto it = routes_.find({request.method, request.path});
    if (it == routes_.end()) return Reply::text(404, "not scripted");
    Route& route = it->second;
    if (!route.handler) {
      if (route.replies.empty()) return Reply::text(404, "not scripted");
      // Replies are used in order and the last one repeats: with replies A and B, calls get A, B,
      // B.
      const std::size_t i = std::min(route.next, route.replies.size() - 1);
      if (route.next < route.replies.size()) ++route.next;
      return route.replies[i];
    }
    // The handler is copied so it can run after the lock is released.
    handler = route.handler;
  }
  return handler(request);  // outside the lock: handlers may block
}

void FakeServer::observe(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::vector<RecordedRequest> FakeServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Matches on the path, which httplib keeps apart from the query in the target.
std::vector<RecordedRequest> FakeServer::requests(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> out;
  for (const auto& r : requests_) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

void FakeServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// Binds to port 0 so the system picks a free loopback port, then reads the port back. With no
// listen, connections to it are refused while this object keeps the port taken.
RefusedPort::RefusedPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof(addr);
  // The socket result is checked here, after addr is set up, so a failed socket() also throws.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("could not reserve a refused port");
  }
  port_ = ntohs(addr.sin_port);
}

RefusedPort::~RefusedPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RefusedPort::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace vesko::fakes
