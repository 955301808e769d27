// The game auth bridge: a small HTTP server on 127.0.0.1 that the running
// game calls for join tokens. The game gets only the port and a per-run nonce;
// the bridge checks both, then asks the network's join-token service with the
// launcher session token from `LauncherAuthState`, which it reads under the
// read lock and copies before any network call.
//
//   auto bridge = ipc::start_launcher_auth_bridge(state, net::Endpoints::production());
//   if (!bridge) ... "Could not start launcher auth bridge: ..."
//   bridge->info().port, bridge->info().nonce   // keep `bridge` alive: it serves until destroyed
//
// Protocol: POST /v1/minecraft/join-token, header x-vesko-ipc-nonce, JSON body
// {"nickname":"..."}; replies {"token","expiresAt"} or {"error"} with 401, 403
// or 502. Requests are served concurrently.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "ipc/auth_state.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace vesko::ipc {

inline constexpr std::string_view kJoinTokenRoute = "/v1/minecraft/join-token";
inline constexpr std::string_view kNonceHeader = "x-vesko-ipc-nonce";
inline constexpr std::string_view kJoinTokenServicePath = "/api/minecraft/session/create";

struct IpcServerInfo {
  std::uint16_t port = 0;
  // 32 lower-case hexadecimal digits of a random version-4 UUID.
  std::string nonce;
};

// What every request of the bridge shares, read-only.
struct AuthBridgeState {
  std::string nonce;
  LauncherAuthState auth;
  net::HttpClient client;
  net::Endpoints endpoints;
};

// One reply of the bridge: its status and compact JSON body.
struct BridgeReply {
  int status = 200;
  std::string body;
};

// The join-token route's work once the body has been read: nonce, session,
// nickname, then the upstream service. `nonce_header` is the first value of
// the nonce header, if any.
BridgeReply handle_join_token(const AuthBridgeState& state,
                              const std::optional<std::string>& nonce_header,
                              const std::string& nickname);

// A running bridge; it serves until destroyed (or stopped).
class AuthBridge {
 public:
  AuthBridge(AuthBridge&&) noexcept;
  AuthBridge& operator=(AuthBridge&&) noexcept;
  ~AuthBridge();

  const IpcServerInfo& info() const;
  // Stops serving and waits for requests under way.
  void stop();

 private:
  struct Running;
  explicit AuthBridge(std::unique_ptr<Running> running);
  friend Result<AuthBridge> start_launcher_auth_bridge(LauncherAuthState, net::Endpoints,
                                                       net::ClientSettings);
  std::unique_ptr<Running> running_;
};

// Binds 127.0.0.1 at a port the system picks, makes the nonce and starts
// serving on a thread of its own. Fails with "Could not start launcher auth
// bridge: {error}" or the HTTP client's or random source's error text.
Result<AuthBridge> start_launcher_auth_bridge(LauncherAuthState state, net::Endpoints endpoints,
                                              net::ClientSettings client = net::auth_client);

}  // namespace vesko::ipc
