// The account commands: sign in (`launcher_login`), renew a stored session
// (`launcher_refresh_session`) and sign out (`launcher_logout`) against the
// network's account service. They answer the page with the signed-in profile
// and token as JSON, and keep `LauncherAuthState` current for the game auth
// bridge. They never hold the state's lock during a request, and never put
// the password or a token into a failure text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/login.hpp"
#include "ipc/auth_state.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace vesko::commands::auth {

inline constexpr std::string_view kLoginPath = "/api/launcher/auth/login";
inline constexpr std::string_view kSessionPath = "/api/launcher/auth/session";
inline constexpr std::string_view kLogoutPath = "/api/launcher/auth/logout";

// How the failure texts of a refresh begin when the site did not refuse the
// session, so the page keeps a stored session through them: no site answered
// (or one answered with a status other than success, 401 and 403), the body
// could not be read, the reply was empty or could not be read as the site's.
// The site refuses a session with 401 or 403 (the reply's `error`, else
// kSessionExpired) or with a successful reply that carries no user.
inline constexpr std::string_view kProfileNotRefreshed = "Could not refresh profile: ";
inline constexpr std::string_view kProfileNotRead = "Could not read profile response: ";
inline constexpr std::string_view kEmptyAuthReply = "VeskoNetwork returned an empty auth response";
inline constexpr std::string_view kUnreadableAuthReply =
    "VeskoNetwork returned an unreadable auth response";
inline constexpr std::string_view kSessionExpired = "Session expired.";

// What the commands use besides their arguments: the site bases to try in
// order, and the client settings (tests shorten the time-outs).
struct AuthServices {
  net::Endpoints endpoints;
  net::ClientSettings client = net::auth_client;
};

Result<net::HttpClient> build_auth_client(const net::ClientSettings& settings = net::auth_client);

// The `LauncherSession` JSON, or one failure text.
Result<std::string> launcher_login(const ipc::LauncherAuthState& state,
                                   const AuthServices& services, std::string_view identity,
                                   std::string_view password);
Result<std::string> launcher_refresh_session(const ipc::LauncherAuthState& state,
                                             const AuthServices& services, std::string_view token);
// "null", or the client's error text.
Result<std::string> launcher_logout(const ipc::LauncherAuthState& state,
                                    const AuthServices& services, std::string_view token);

// The reply body of the login or session request, read for any status.
Result<formats::LoginResponse> parse_auth_response(long status, std::string_view body);
// The page's session record from the account service's user record.
formats::LauncherSession login_user_to_session(std::string_view base, std::string token,
                                               formats::LoginUser user);
// `value` unchanged if it starts with "http://" or "https://", else `base` + `value`.
std::optional<std::string> absolutize_url(std::string_view base,
                                          const std::optional<std::string>& value);

}  // namespace vesko::commands::auth
