#include "ipc/auth_bridge.hpp"

#include <httplib.h>
#include <openssl/crypto.h>

#include <thread>
#include <utility>

#include "core/utf8.hpp"
#include "formats/bridge.hpp"
#include "formats/json_value.hpp"
#include "net/loopback_listener.hpp"
#include "platform/random_uuid.hpp"

namespace vesko::ipc {
namespace {

// Enough workers for a busy game and its mods; each keeps one connection.
// They start as connections arrive: none before the game's first call.
constexpr std::size_t kWorkerThreads = 32;
// A join-token request is a few dozen bytes.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

BridgeReply error_reply(int status, std::string message) {
  return {status, formats::write_bridge_error(formats::BridgeErrorResponse{std::move(message)})};
}

// The header value as the check sees it: any byte other than a tab or a
// visible ASCII character makes it the empty text.
std::string_view visible_or_empty(std::string_view value) {
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 32 || b > 126)) return {};
  }
  return value;
}

bool nonce_matches(std::string_view expected, std::string_view given) {
  if (given.size() != expected.size()) return false;
  return CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

bool is_json_type(std::string_view content_type) {
  std::string essence(content_type.substr(0, content_type.find(';')));
  while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t')) essence.pop_back();
  while (!essence.empty() && (essence.front() == ' ' || essence.front() == '\t'))
    essence.erase(0, 1);
  for (char& c : essence) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return essence == "application/json" ||
         (essence.find('/') != std::string::npos && essence.ends_with("+json"));
}

// The upstream reply's `error` text, if it is a JSON object with one.
std::optional<std::string> upstream_error(std::string_view text) {
  auto value = formats::parse_value(text);
  if (!value) return std::nullopt;
  const formats::Value* error = value->find("error");
  if (error == nullptr) return std::nullopt;
  if (const auto* s = error->get_if<std::string>()) return *s;
  return std::nullopt;
}

void send(httplib::Response& res, const BridgeReply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, "application/json");
}

// The route as the server runs it: the body must be JSON and a
// JoinTokenRequest (otherwise the server's own rejection, before any other
// check), then handle_join_token decides.
void serve_join_token(const AuthBridgeState& state, const httplib::Request& req,
                      httplib::Response& res) {
  if (!is_json_type(req.get_header_value("Content-Type"))) {
    res.status = 415;
    res.set_content("Expected a JSON request body (Content-Type: application/json).",
                    "text/plain; charset=utf-8");
    return;
  }
  formats::JsonReadFailure failure;
  auto request = formats::read_join_token_request(req.body, &failure);
  if (!request) {
    res.status = failure.kind == formats::JsonFailureKind::data ? 422 : 400;
    res.set_content("Invalid join-token request: " + failure.text_with_path(),
                    "text/plain; charset=utf-8");
    return;
  }
  // The first value, read from the map itself: the library's getter hands
  // it out as a C string, which would cut it short at a NUL byte.
  std::optional<std::string> nonce;
  const auto [first, last] = req.headers.equal_range(std::string(kNonceHeader));
  if (first != last) nonce = first->second;
  send(res, handle_join_token(state, nonce, request->nickname));
}

}  // namespace

BridgeReply handle_join_token(const AuthBridgeState& state,
                              const std::optional<std::string>& nonce_header,
                              const std::string& nickname) {
  const std::string_view given = nonce_header ? visible_or_empty(*nonce_header) : "";
  if (!nonce_matches(state.nonce, given)) {
    return error_reply(401, "Launcher bridge rejected the request.");
  }
  const std::optional<LauncherAuthSession> session = state.auth.read();  // lock released here
  if (!session) return error_reply(401, "Launcher session expired. Sign in to VeskoNetwork again.");
  if (session->nickname != nickname) {
    return error_reply(403, "Minecraft nickname does not match the launcher account.");
  }

  formats::Value body = formats::Value::object();
  body.set("nickname", nickname);
  const std::string body_text = formats::write_compact(body);
  std::string message = "Could not connect to VeskoNetwork.";
  for (const std::string& base : state.endpoints.site_bases) {
    auto request = net::Request::post(base + std::string(kJoinTokenServicePath), body_text,
                                      "application/json");
    request.headers.emplace_back("Authorization", "Bearer " + session->token);
    auto response = state.client.send(request);
    if (!response) continue;  // no response: try the next base
    const std::string text =
        response->body ? net::body_text(*response->body) : std::string();  // unreadable: empty
    if (response->head.success()) {
      auto token = formats::read_join_token_response(text);
      if (!token) return error_reply(502, "VeskoNetwork returned an invalid join token.");
      return {200, formats::write_join_token_response(*token)};
    }
    if (auto error = upstream_error(text)) message = std::move(*error);
    if (response->head.status >= 400 && response->head.status <= 499) {
      return error_reply(502, std::move(message));
    }
  }
  return error_reply(502, std::move(message));
}

struct AuthBridge::Running {
  IpcServerInfo info;
  std::shared_ptr<const AuthBridgeState> state;
  httplib::Server server;
  std::thread thread;
  bool stopped = false;
};

AuthBridge::AuthBridge(std::unique_ptr<Running> running) : running_(std::move(running)) {}
AuthBridge::AuthBridge(AuthBridge&&) noexcept = default;
AuthBridge& AuthBridge::operator=(AuthBridge&& other) noexcept {
  if (this != &other) {
    stop();
    running_ = std::move(other.running_);
  }
  return *this;
}
AuthBridge::~AuthBridge() {
  stop();
}

const IpcServerInfo& AuthBridge::info() const {
  return running_->info;
}

void AuthBridge::stop() {
  if (!running_ || running_->stopped) return;
  running_->stopped = true;
  running_->server.stop();
  if (running_->thread.joinable()) running_->thread.join();
}

Result<AuthBridge> start_launcher_auth_bridge(LauncherAuthState state, net::Endpoints endpoints,
                                              net::ClientSettings client_settings) {
  auto running = std::make_unique<AuthBridge::Running>();
  httplib::Server& server = running->server;
  server.new_task_queue = [] { return net::new_growing_task_queue("auth bridge", kWorkerThreads); };
  server.set_payload_max_length(kMaxRequestBytes);

  // The nonce and the client come first: once bound, nothing else may fail
  // and leave the port open.
  auto nonce = platform::random_uuid_simple();
  if (!nonce) return std::move(nonce).take_error();
  auto client = net::HttpClient::build(std::move(client_settings));
  if (!client) return std::move(client).take_error();
  const auto port = net::bind_loopback(server);
  if (!port) return fail("Could not start launcher auth bridge: " + port.error());

  running->info = IpcServerInfo{static_cast<std::uint16_t>(*port), *nonce};
  running->state = std::make_shared<const AuthBridgeState>(AuthBridgeState{
      std::move(*nonce), std::move(state), std::move(client).value(), std::move(endpoints)});

  server.Post(std::string(kJoinTokenRoute),
              [shared = running->state](const httplib::Request& req, httplib::Response& res) {
                serve_join_token(*shared, req, res);
              });

  auto thread = net::serve_in_background(server);
  if (!thread) return fail("Could not start launcher auth bridge: " + thread.error());
  running->thread = std::move(thread).value();
  return AuthBridge(std::move(running));
}

}  // namespace vesko::ipc
