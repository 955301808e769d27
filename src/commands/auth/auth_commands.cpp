#include "commands/auth/auth_commands.hpp"

#include <cctype>
#include <utility>

#include "core/utf8.hpp"
#include "formats/json_value.hpp"
#include "net/status_text.hpp"

namespace vesko::commands::auth {
namespace {

constexpr std::size_t kPreviewChars = 220;

// Which texts a command uses; login and refresh differ only in these.
struct Texts {
  std::string_view no_response;  // + the client's error
  std::string_view unreadable;   // + the client's error
  std::string_view rejected;     // a refusing reply without `error`
  // Whether only 401 and 403 refuse: any other status outside 2xx then fails
  // as no_response + "HTTP " + the status (+ ": " + the reply's `error`).
  bool only_401_403_refuse;
};
constexpr Texts kLoginTexts{"Could not connect to VeskoNetwork: ", "Could not read auth response: ",
                            "Invalid login or password.", false};
constexpr Texts kRefreshTexts{kProfileNotRefreshed, kProfileNotRead, kSessionExpired, true};

struct Answer {
  std::string base;
  net::Response response;
};

// The first response from the site bases, tried in order: a base that gives
// no response at all is passed over; any response, whatever its status, ends
// the search.
Result<Answer> first_answer(const net::HttpClient& client, const net::Endpoints& endpoints,
                            const std::function<net::Request(const std::string& base)>& make,
                            std::string_view no_response_text) {
  std::string last_error = std::string(no_response_text) + "no site address is configured";
  for (const std::string& base : endpoints.site_bases) {
    auto response = client.send(make(base));
    if (response) return Answer{base, std::move(response).value()};
    last_error = std::string(no_response_text) + response.error();
  }
  return fail(std::move(last_error));
}

net::Request bearer(net::Request request, std::string_view token) {
  request.headers.emplace_back("Authorization", "Bearer " + std::string(token));
  return request;
}

// Whether a key's name says its value is a secret: it holds "token",
// "session", "password" or "secret", in any case.
bool is_secret_key(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view word : {"token", "session", "password", "secret"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// Masks the string values of secret keys in a preview of a reply, so a
// malformed reply that carries a session token does not show it in the
// status line. The preview may be cut anywhere: a value cut short is masked
// to the end.
std::string redact_secrets(std::string_view preview) {
  std::string out(preview);
  // The end of the string literal opening at `open` (its closing quote, or the end).
  const auto string_end = [&out](std::size_t open) {
    std::size_t end = open + 1;
    while (end < out.size() && out[end] != '"') end += out[end] == '\\' ? 2 : 1;
    return std::min(end, out.size());
  };
  // The position after blanks from `i`.
  const auto skip_blanks = [&out](std::size_t i) {
    while (i < out.size() && (out[i] == ' ' || out[i] == '\t' || out[i] == '\r' || out[i] == '\n'))
      ++i;
    return i;
  };
  std::size_t at = out.find('"');
  while (at != std::string::npos) {
    const std::size_t key_end = string_end(at);
    std::size_t next = key_end + 1;
    std::size_t colon = skip_blanks(key_end + 1);
    if (colon < out.size() && out[colon] == ':' &&
        is_secret_key(std::string_view(out).substr(at + 1, key_end - at - 1))) {
      std::size_t open = skip_blanks(colon + 1);
      if (open < out.size() && out[open] == '"') {
        const std::size_t value_end = string_end(open);
        out.replace(open + 1, value_end - open - 1, "<redacted>");
        next = open + 1 + std::string_view("<redacted>").size() + 1;
      }
    }
    at = next < out.size() ? out.find('"', next) : std::string::npos;
  }
  return out;
}

// Steps shared by login and refresh once a base has answered.
Result<formats::LoginResponse> read_reply(const Answer& answer, const Texts& texts) {
  const net::Response& response = answer.response;
  if (!response.body) return fail(std::string(texts.unreadable) + response.body.error());
  auto reply = parse_auth_response(response.head.status, *response.body);
  if (!reply) return reply;
  if (response.head.success()) return reply;
  const long status = response.head.status;
  if (texts.only_401_403_refuse && status != 401 && status != 403) {
    return fail(std::string(texts.no_response) + "HTTP " + net::status_text(status) +
                (reply->error ? ": " + *reply->error : ""));
  }
  return fail(reply->error.value_or(std::string(texts.rejected)));
}

Result<std::string> finish(const ipc::LauncherAuthState& state, const std::string& base,
                           std::string token, formats::LoginUser user) {
  formats::LauncherSession session = login_user_to_session(base, std::move(token), std::move(user));
  set_auth_session(state, ipc::LauncherAuthSession{session.token, session.user.username});
  return formats::serialize_launcher_session(session);
}

}  // namespace

Result<net::HttpClient> build_auth_client(const net::ClientSettings& settings) {
  return net::HttpClient::build(settings);
}

Result<std::string> launcher_login(const ipc::LauncherAuthState& state,
                                   const AuthServices& services, std::string_view identity,
                                   std::string_view password) {
  auto client = build_auth_client(services.client);
  if (!client) return std::move(client).take_error();
  formats::Value body = formats::Value::object();
  body.set("identity", identity);
  body.set("password", password);
  const std::string body_text = formats::write_compact(body);
  auto answer = first_answer(
      *client, services.endpoints,
      [&](const std::string& base) {
        return net::Request::post(base + std::string(kLoginPath), body_text, "application/json");
      },
      kLoginTexts.no_response);
  if (!answer) return std::move(answer).take_error();
  auto reply = read_reply(*answer, kLoginTexts);
  if (!reply) return std::move(reply).take_error();
  if (!reply->launcher_session) return fail("Server did not return a launcher session.");
  if (!reply->user) return fail("Server did not return a player profile.");
  return finish(state, answer->base, std::move(*reply->launcher_session), std::move(*reply->user));
}

Result<std::string> launcher_refresh_session(const ipc::LauncherAuthState& state,
                                             const AuthServices& services, std::string_view token) {
  auto client = build_auth_client(services.client);
  if (!client) return std::move(client).take_error();
  auto answer = first_answer(
      *client, services.endpoints,
      [&](const std::string& base) {
        return bearer(net::Request::get(base + std::string(kSessionPath)), token);
      },
      kRefreshTexts.no_response);
  if (!answer) return std::move(answer).take_error();
  auto reply = read_reply(*answer, kRefreshTexts);
  if (!reply) return std::move(reply).take_error();
  std::string session_token = reply->launcher_session.value_or(std::string(token));
  if (!reply->user) return fail(std::string(kSessionExpired));
  return finish(state, answer->base, std::move(session_token), std::move(*reply->user));
}

Result<std::string> launcher_logout(const ipc::LauncherAuthState& state,
                                    const AuthServices& services, std::string_view token) {
  auto client = build_auth_client(services.client);
  if (!client) return std::move(client).take_error();
  for (const std::string& base : services.endpoints.site_bases) {
    // The outcome does not matter: the session ends here either way.
    (void)client->send(bearer(net::Request::post(base + std::string(kLogoutPath)), token));
  }
  clear_auth_session(state);
  return std::string("null");
}

Result<formats::LoginResponse> parse_auth_response(long status, std::string_view body) {
  const std::string text = net::body_text(body);
  auto reply = formats::read_login_response(text);
  if (reply) return reply;
  const std::string_view preview = utf8::prefix(text, kPreviewChars);
  if (utf8::trim_white_space(preview).empty()) {
    return fail(std::string(kEmptyAuthReply) + " (HTTP " + net::status_text(status) + ").");
  }
  return fail(std::string(kUnreadableAuthReply) + " (HTTP " + net::status_text(status) +
              "): " + reply.error() + ". Body: " + redact_secrets(preview));
}

formats::LauncherSession login_user_to_session(std::string_view base, std::string token,
                                               formats::LoginUser user) {
  formats::LauncherSession session;
  formats::LauncherProfile& profile = session.user;
  profile.id = std::move(user.id);
  profile.username = std::move(user.nickname);
  profile.email = std::move(user.email);
  profile.role = std::move(user.role);
  profile.avatar_url = absolutize_url(base, user.avatar_url);
  profile.skin_url = absolutize_url(base, user.skin_url);
  profile.skin_model = user.skin_model.value_or("STEVE");
  profile.privilege = std::move(user.privilege);
  profile.privilege_level = user.privilege_level;
  session.token = std::move(token);
  return session;
}

std::optional<std::string> absolutize_url(std::string_view base,
                                          const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  if (value->starts_with("http://") || value->starts_with("https://")) return value;
  return std::string(base) + *value;
}

}  // namespace vesko::commands::auth
