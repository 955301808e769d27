/*
 * Tests the launcher's auth bridge, a loopback HTTP server from start_launcher_auth_bridge. A
 * game-side client posts a JSON nickname to it along with the per-bridge nonce header. For a valid
 * call, the bridge forwards the request to the join-token route of the site endpoints, using the
 * session held in a LauncherAuthState. The call and call_raw helpers reach the bridge either as an
 * ordinary HTTP client or byte for byte. The start and signed_in helpers build a bridge and a
 * state holding the fake account's session. The tests cover nonce shape, threads, binding, the
 * order of checks, body validation, session matching, fallback from the www base to the bare base,
 * and logins that run during an upstream call.
 */
#include "ipc/auth_bridge.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "commands/auth/auth_commands.hpp"
#include "fakes/fake_site.hpp"
#include "support/process_threads.hpp"

namespace vesko::ipc {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAccount;
using fakes::FakeSitePair;
using fakes::RefusedPort;
using fakes::Reply;
using fakes::SiteRoute;

constexpr char kJsonType[] = "application/json";

// Auth client settings built from a 3 s value. Every bridge here and every login and logout
// command use them, so cases that wait on an unreachable upstream stay short.
net::ClientSettings quick_settings() {
  return fakes::quick_auth_client(3s);
}

// The default values, status 0 and an empty body, mean no usable reply. Both call and call_raw
// return them when sending fails or the reply cannot be read.
struct Answer {
  long status = 0;
  std::string body;
};

// A plain client, as the game's mod would call the bridge.
Answer call(const AuthBridge& bridge, std::optional<std::string> nonce,
            std::string body = R"({"nickname":"Steve_1"})", std::string content_type = kJsonType) {
  // Posts to the bridge's own loopback port and the kJoinTokenRoute path, with the given body and
  // content type. Body and type default to a valid JSON nickname.
  auto request = net::Request::post(
      "http://127.0.0.1:" + std::to_string(bridge.info().port) + std::string(kJoinTokenRoute),
      std::move(body), content_type);
  // With nullopt the nonce header is left out entirely, which is the "missing" rejection case.
  if (nonce) request.headers.emplace_back("x-vesko-ipc-nonce", *nonce);
  // The java_vendor_client settings send no User-Agent header, so the bridge sees only the headers
  // set here.
  auto response = net::HttpClient::build(net::java_vendor_client)->send(request);
  // A failed send and an unreadable body both collapse into the default Answer, which has status
  // 0.
  if (!response || !response->body) return {};
  return {response->head.status, *response->body};
}

// The status and body of a request sent byte for byte, for header values no
// client library would send (a NUL byte inside).
Answer call_raw(const AuthBridge& bridge, const std::string& nonce_value) {
  const std::string body = R"({"nickname":"Steve_1"})";
  // The request is written by hand so that nonce_value reaches the bridge exactly as given, even
  // with a NUL byte inside. Connection: close makes the bridge end the stream, which is what stops
  // the read loop below.
  const std::string request = "POST " + std::string(kJoinTokenRoute) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/json\r\nx-vesko-ipc-nonce: " +
                              nonce_value + "\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(bridge.info().port);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    // Reads until recv returns 0 (the peer closed) or -1 (an error); everything received so far is
    // kept.
    for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;) reply.append(buffer, n);
  }
  close(fd);
  // The status is the three characters after "HTTP/1.1 ", at offset 9, and the body is whatever
  // follows the first blank line. For example, "HTTP/1.1 401 Unauthorized\r\n...\r\n\r\n{...}"
  // gives 401 and "{...}". Any other reply gives the default Answer.
  const auto head_end = reply.find("\r\n\r\n");
  if (!reply.starts_with("HTTP/1.1 ") || head_end == std::string::npos) return {};
  return {std::stol(reply.substr(9, 3)), reply.substr(head_end + 4)};
}

// Builds {"error":"text"} with no escaping, so text must not contain a quote or a backslash.
std::string error_json(std::string_view text) {
  return R"({"error":")" + std::string(text) + "\"}";
}

// The body of every wrong-nonce reply.
const std::string kRejected = error_json("Launcher bridge rejected the request.");
// The body sent when no session is stored, including after a logout.
const std::string kNoSession =
    error_json("Launcher session expired. Sign in to VeskoNetwork again.");

// Starts a bridge with the quick settings. A start failure is recorded as a test failure, but the
// test is not stopped at this point.
AuthBridge start(const LauncherAuthState& state, const net::Endpoints& endpoints) {
  auto bridge = start_launcher_auth_bridge(state, endpoints, quick_settings());
  EXPECT_TRUE(bridge.ok());
  return std::move(bridge).value();
}

// A fresh state that already holds FakeAccount's token and nickname, so bridge calls can reach the
// upstream service.
LauncherAuthState signed_in() {
  auto state = new_auth_state();
  set_auth_session(state, LauncherAuthSession{std::string(FakeAccount::kToken),
                                              std::string(FakeAccount::kNickname)});
  return state;
}

// The regex requires 32 lowercase hex digits with no hyphens. The version digit 4 sits at index 12
// and one of 8, 9, a or b sits at index 16. Two bridges started on the same state must still get
// different nonces and different nonzero ports.
TEST(AuthBridge, NoncesAreFreshUuidV4Digits) {
  FakeSitePair sites;
  auto state = new_auth_state();
  const auto a = start(state, sites.endpoints());
  const auto b = start(state, sites.endpoints());
  const std::regex uuid_v4("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
  EXPECT_TRUE(std::regex_match(a.info().nonce, uuid_v4)) << a.info().nonce;
  EXPECT_TRUE(std::regex_match(b.info().nonce, uuid_v4)) << b.info().nonce;
  EXPECT_NE(a.info().nonce, b.info().nonce);
  EXPECT_NE(a.info().port, 0);
  EXPECT_NE(a.info().port, b.info().port);
}

// Counts threads across the whole process. Starting the bridge adds exactly one thread, and the
// first connection adds a worker that is still alive after its reply. Empty Endpoints are enough
// here, because a wrong nonce is refused before any upstream call.
TEST(AuthBridge, StartsItsWorkersAsConnectionsArrive) {
  const int before = testing::threads_in_process();
  const auto bridge = start(new_auth_state(), net::Endpoints{});  // a wrong nonce never goes out
  EXPECT_EQ(testing::threads_in_process(), before + 1);           // the accepting thread alone
  EXPECT_EQ(call_raw(bridge, "wrong").status, 401);
  EXPECT_EQ(testing::threads_in_process(), before + 2);  // and the worker that served the call
}

// Whether a TCP connection to `address` on `port` is accepted.
bool accepts(in_addr address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr = address;
  addr.sin_port = htons(port);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return connected;
}

TEST(AuthBridge, ListensOnLoopbackOnly) {
  FakeSitePair sites;
  const auto bridge = start(new_auth_state(), sites.endpoints());
  // Every 127/8 address reaches this machine, but a listener bound to
  // 127.0.0.1 alone takes none of the others; one bound to any address
  // would. So 127.0.0.2 tells the two apart on every machine.
  std::vector<std::pair<std::string, in_addr>> refused{{"127.0.0.2", {htonl(0x7f000002)}}};
  // And so does each address of this machine besides loopback, if it has one.
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const in_addr a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    if ((ntohl(a.s_addr) >> 24) != 127) refused.emplace_back(i->ifa_name, a);
  }
  freeifaddrs(list);
  // The one address that must connect.
  EXPECT_TRUE(accepts({htonl(INADDR_LOOPBACK)}, bridge.info().port));
  for (const auto& [name, address] : refused) {
    EXPECT_FALSE(accepts(address, bridge.info().port)) << name;
  }
}

// The same seven malformed nonces are tried with and without a session. Every one gets 401 and
// kRejected either way, which shows the nonce is checked before the session.
TEST(AuthBridge, RejectsAWrongNonceWithOrWithoutASession) {
  FakeSitePair sites;
  for (const bool with_session : {false, true}) {
    auto state = with_session ? signed_in() : new_auth_state();
    const auto bridge = start(state, sites.endpoints());
    const std::string good = bridge.info().nonce;
    std::string one_wrong = good;
    // Index 17 holds an ordinary hex digit, just past the variant digit at 16. Switching it
    // between 'a' and 'b' keeps the value valid hex of the right length, but it no longer matches.
    one_wrong[17] = one_wrong[17] == 'a' ? 'b' : 'a';
    std::string with_tab = good;
    // Index 10 becomes a control character, tab here and 0x7f below, while the length stays 32.
    with_tab[10] = '\t';
    std::string with_del = good;
    with_del[10] = '\x7f';
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"missing", std::nullopt},
        {"31 characters", good.substr(0, 31)},
        {"33 characters", good + "0"},
        {"one wrong byte", one_wrong},
        {"upper case",
         [&] {
           std::string s = good;
           // Same digits, different case: the nonce comparison must be case-sensitive.
           for (char& c : s) c = static_cast<char>(std::toupper(c));
           return s;
         }()},
        {"tab inside", with_tab},
        {"0x7f inside", with_del},
    };
    for (const auto& [name, nonce] : cases) {
      const Answer answer = call(bridge, nonce);
      EXPECT_EQ(answer.status, 401) << name;
      EXPECT_EQ(answer.body, kRejected) << name;
    }
    // A NUL byte after the right nonce must not cut the value short.
    const Answer nul_inside = call_raw(bridge, good + std::string(1, '\0') + "x");
    EXPECT_EQ(nul_inside.status, 401);
    EXPECT_EQ(nul_inside.body, kRejected);
  }
  // No rejected call, in either pass, produced a request to the www site.
  EXPECT_TRUE(sites.www.requests().empty());
}

// Bodies are judged before the nonce. These calls use the nonce "wrong" and still get 415, 422 or
// 400 rather than 401. A JSON value with trailing text is also refused, not just a body that is
// not JSON.
TEST(AuthBridge, BodiesItCannotReadGetTheServersOwnRejection) {
  FakeSitePair sites;
  const auto bridge = start(signed_in(), sites.endpoints());
  const struct {
    const char* name;
    std::string body;
    std::string type;
    long status;
  } cases[] = {
      {"no JSON type", R"({"nickname":"Steve_1"})", "text/plain", 415},
      {"no nickname", R"({"name":"Steve_1"})", kJsonType, 422},
      {"not JSON", "nickname=Steve_1", kJsonType, 400},
      {"trailing text", R"({"nickname":"Steve_1"} x)", kJsonType, 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(bridge, "wrong", c.body, c.type).status, c.status) << c.name;
  }
  // A "+json" type and unknown keys are fine.
  EXPECT_EQ(call(bridge, bridge.info().nonce, R"({"x":1,"nickname":"Steve_1"})",
                 "application/vnd.game+json; charset=utf-8")
                .status,
            200);
}

// The session checks run in order. With no session the reply is kNoSession. A nickname that
// differs only in case gets 403, so the match is case-sensitive. After launcher_logout the reply
// is 401 with kNoSession. None of these calls reached the join-token route.
TEST(AuthBridge, NeedsASessionWithTheSameNickname) {
  FakeSitePair sites;
  auto state = new_auth_state();
  const auto bridge = start(state, sites.endpoints());
  const std::string nonce = bridge.info().nonce;
  EXPECT_EQ(call(bridge, nonce).body, kNoSession);

  set_auth_session(state, LauncherAuthSession{"t", "Steve_1"});
  const Answer other_case = call(bridge, nonce, R"({"nickname":"steve_1"})");
  EXPECT_EQ(other_case.status, 403);
  EXPECT_EQ(other_case.body, error_json("Minecraft nickname does not match the launcher account."));

  ASSERT_TRUE(commands::auth::launcher_logout(state, {sites.endpoints(), quick_settings()}, "t"));
  const Answer after_logout = call(bridge, nonce);
  EXPECT_EQ(after_logout.status, 401);
  EXPECT_EQ(after_logout.body, kNoSession);
  EXPECT_TRUE(sites.www.requests(SiteRoute::join_token).empty());
}

// The forwarded request carries the stored token as a Bearer Authorization header, a JSON content
// type, the auth client's User-Agent and the caller's body unchanged. On success the upstream body
// is passed back as it came.
TEST(AuthBridge, AsksTheJoinTokenServiceWithTheStoredSession) {
  FakeSitePair sites;
  const auto bridge = start(signed_in(), sites.endpoints());
  const Answer answer = call(bridge, bridge.info().nonce);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"token":"fake-join-token","expiresAt":"2030-01-01T00:00:00Z"})");
  const auto seen = sites.www.requests(SiteRoute::join_token);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("authorization"), "Bearer fake-session-token");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("user-agent"), "VeskoNetwork-Launcher/0.2");
  EXPECT_EQ(seen[0].body, R"({"nickname":"Steve_1"})");
}

// Each row scripts the www and bare bases or refuses them. The bare base is asked only when www
// refuses the connection or answers 500 or 503. A 4xx reply or a malformed 200 from www ends the
// call with 502 and leaves bare untouched. A string "error" from www is passed on, even when bare
// then fails. A missing, non-string or non-JSON error gives the connect message.
TEST(AuthBridge, UpstreamFallbackTable) {
  struct Case {
    const char* name;
    std::optional<Reply> www;   // nullopt: refused
    std::optional<Reply> bare;  // nullopt: refused
    long status;
    std::string body;
    bool bare_asked;
  };
  // expiresAt is free text that is still accepted, so it is not checked as a date. The "wrong
  // shape" row lacks expiresAt and is refused as an invalid token.
  const std::string token = R"({"token":"T2","expiresAt":"in 5 minutes"})";
  const std::string connect = error_json("Could not connect to VeskoNetwork.");
  const std::string invalid = error_json("VeskoNetwork returned an invalid join token.");
  const Case cases[] = {
      {"www refused, bare answers", std::nullopt, Reply::json(200, token), 200, token, true},
      {"www 503 with error, bare refused", Reply::json(503, R"({"error":"E"})"), std::nullopt, 502,
       error_json("E"), true},
      {"www 404 not JSON", Reply::text(404, "<h1>gone</h1>"), Reply::json(200, token), 502, connect,
       false},
      {"www 200 empty", Reply::json(200, ""), Reply::json(200, token), 502, invalid, false},
      {"www 200 wrong shape", Reply::json(200, R"({"token":"x"})"), Reply::json(200, token), 502,
       invalid, false},
      {"www 401 with error", Reply::json(401, R"({"error":"Session expired."})"),
       Reply::json(200, token), 502, error_json("Session expired."), false},
      {"www 500 error kept past bare 502", Reply::json(500, R"({"error":"A"})"),
       Reply::text(502, "bad gateway"), 502, error_json("A"), true},
      {"www 500, bare answers", Reply::json(500, "{}"), Reply::json(200, token), 200, token, true},
      {"error that is not text", Reply::json(400, R"({"error":5})"), std::nullopt, 502, connect,
       false},
      {"both refused", std::nullopt, std::nullopt, 502, connect, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSitePair sites;
    // These give base URLs whose connections are refused, for the rows whose reply is nullopt.
    RefusedPort refused_www, refused_bare;
    if (c.www) sites.www.script(SiteRoute::join_token, *c.www);
    if (c.bare) sites.bare.script(SiteRoute::join_token, *c.bare);
    const auto endpoints = fakes::site_endpoints(c.www ? sites.www.base() : refused_www.base(),
                                                 c.bare ? sites.bare.base() : refused_bare.base());
    const auto bridge = start(signed_in(), endpoints);
    const Answer answer = call(bridge, bridge.info().nonce);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    // Checked only when bare was scripted, because a refused port records no requests.
    if (c.bare) {
      EXPECT_EQ(sites.bare.requests(SiteRoute::join_token).size(), c.bare_asked ? 1u : 0u);
    }
  }
}

TEST(AuthBridge, ALoginDuringAnUpstreamCallNeitherWaitsNorChangesThatCall) {
  FakeSitePair sites;
  std::mutex mutex;
  std::condition_variable cv;
  bool upstream_entered = false;
  bool release = false;
  // Only the first upstream call blocks, until release or for at most 5 s; later calls answer at
  // once. Each reply echoes the Authorization header as the token, so each bridge reply shows
  // which session it used.
  sites.www.script(SiteRoute::join_token, [&](const fakes::RecordedRequest& r) {
    std::unique_lock lock(mutex);
    const bool first = !upstream_entered;
    upstream_entered = true;
    cv.notify_all();
    if (first) cv.wait_for(lock, 5s, [&] { return release; });
    return Reply::json(
        200, R"({"token":")" + r.header("authorization").value_or("") + R"(","expiresAt":"x"})");
  });
  sites.www.script(SiteRoute::login,
                   Reply::json(200, R"({"launcherSession":"new-token","user":{"id":"1",)"
                                    R"("nickname":"Steve_1"}})"));
  auto state = signed_in();
  const auto bridge = start(state, sites.endpoints());
  const std::string nonce = bridge.info().nonce;

  // The first bridge call runs in the background. The test waits until that call is blocked
  // upstream before logging in.
  auto first = std::async(std::launch::async, [&] { return call(bridge, nonce); });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return upstream_entered; }));
  }
  // The first request is waiting upstream; a login must go straight through.
  auto login = std::async(std::launch::async, [&] {
    return commands::auth::launcher_login(state, {sites.endpoints(), quick_settings()}, "S", "p");
  });
  // The login writes the same state that the blocked call read, and it must finish within 3 s
  // while that call is still waiting.
  ASSERT_EQ(login.wait_for(3s), std::future_status::ready);
  ASSERT_TRUE(login.get().ok());
  EXPECT_EQ(state.read()->token, "new-token");
  // And a second bridge request is served meanwhile, with the new session.
  EXPECT_EQ(call(bridge, nonce).body, R"({"token":"Bearer new-token","expiresAt":"x"})");
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  // Once released, the first call still carries the token it read before the login.
  EXPECT_EQ(first.get().body, R"({"token":"Bearer fake-session-token","expiresAt":"x"})");
}

}  // namespace
}  // namespace vesko::ipc
