/*
 * Tests the launcher's login, session refresh and logout commands against a pair of fake sites,
 * "www" and "bare", each either scripted per route with a reply or left as a refused port. Each
 * test builds an auth state, runs a command through endpoints plus quick client settings, then
 * checks the JSON reply or the error text, the session stored in the state, and the requests each
 * fake site recorded. The table test sends the same site replies through both login and refresh,
 * to pin down when the bare base is tried and which failure text each reply gives. Other tests
 * cover the parser's error preview and its masking of secrets, URL absolutizing, and that a
 * failing command leaves the earlier session in place.
 */
#include "commands/auth/auth_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fake_site.hpp"

namespace vesko::commands::auth {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAccount;
using fakes::FakeSitePair;
using fakes::RefusedPort;
using fakes::Reply;
using fakes::SiteRoute;

// The space and dollar signs show the password is sent verbatim inside the JSON body, and error
// texts are searched for it to prove it never appears there.
constexpr char kPassword[] = "pa$$ word-9713";
// Preloaded by state_with_old_session; every failing command must leave exactly this session
// stored.
const ipc::LauncherAuthSession kOldSession{"old-token-5521", "Old_Player"};

// The table's slow replies are delayed 2 s and are expected to fail with a send error under these
// settings, not to arrive.
net::ClientSettings quick_settings() {
  return fakes::quick_auth_client();
}

// A state that already holds a session, to show failures leave it alone.
ipc::LauncherAuthState state_with_old_session() {
  auto state = ipc::new_auth_state();
  set_auth_session(state, kOldSession);
  return state;
}

// Builds a user object with id "7" and nickname "Alex". extra_members is spliced in before "role"
// and must end with a comma, e.g. R"("email":"a",)". Successful commands store "Alex" as the
// session's name.
std::string user_json(std::string_view extra_members = "") {
  return R"({"id":"7","nickname":"Alex",)" + std::string(extra_members) + R"("role":"ADMIN"})";
}

TEST(LauncherLogin, PostsTheCredentialsToWwwAndStoresTheSession) {
  FakeSitePair sites;
  auto state = ipc::new_auth_state();
  // The identity keeps its spaces and capitals; the body check below shows it is sent untrimmed.
  const auto reply =
      launcher_login(state, {sites.endpoints(), quick_settings()}, " Steve@Mail ", kPassword);
  ASSERT_TRUE(reply.ok()) << reply.error();
  const std::string www = sites.www.base();
  // The reply is the launcher's own shape, with the avatar address prefixed by the www base that
  // answered.
  EXPECT_EQ(*reply, R"({"user":{"id":"u-1","username":"Steve_1","email":"steve@example.test",)"
                    R"("role":"USER","avatarUrl":")" +
                        www +
                        R"(/avatars/u-1.png","skinUrl":null,"skinModel":"SLIM",)"
                        R"("privilege":"VIP","privilegeLevel":2},"token":"fake-session-token"})");
  EXPECT_EQ(state.read(), (ipc::LauncherAuthSession{"fake-session-token", "Steve_1"}));

  const auto seen = sites.www.requests(SiteRoute::login);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/api/launcher/auth/login");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("user-agent"), "VeskoNetwork-Launcher/0.2");
  // Login carries no bearer token; only refresh and logout send one.
  EXPECT_EQ(seen[0].header("authorization"), std::nullopt);
  EXPECT_EQ(seen[0].body, R"({"identity":" Steve@Mail ","password":"pa$$ word-9713"})");
  // www answered, so the bare base must never be contacted.
  EXPECT_TRUE(sites.bare.requests().empty());
}

// One table over login and refresh: what the two bases answer, and the
// failure text of each command (nullopt: success).
TEST(AccountCommands, FallbackAndFailureTable) {
  // 300 two-byte characters plus "<html>", so the body is far longer than the error preview.
  const std::string cyrillic_page = [] {
    std::string page;
    for (int i = 0; i < 300; ++i) page += "\xD0\x96";  // "Ж"
    return "<html>" + page;
  }();
  std::string cyrillic_preview = "<html>";
  for (int i = 0; i < 214; ++i) cyrillic_preview += "\xD0\x96";

  // cut_after = 5 makes the fake stop the body after 5 bytes, so reading fails partway through
  // ("body cut" case).
  Reply cut = Reply::json(200, FakeAccount::login_reply_json());
  cut.cut_after = 5;
  // Used on both bases in "both time out".
  const Reply slow = Reply::json(200, FakeAccount::login_reply_json()).with_delay(2s);
  const std::string maintenance_page =
      "<!DOCTYPE html><html><head><title>Maintenance</title></head>"
      "<body><h1>We'll be back soon</h1></body></html>";
  const std::string proxy_page =
      "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway"
      "</h1></center><hr><center>nginx</center></body></html>";

  struct Case {
    const char* name;
    std::optional<Reply> www;   // nullopt: refused
    std::optional<Reply> bare;  // nullopt: refused
    // Whether the bare site must record exactly one request on the route; checked only when bare
    // is scripted.
    bool bare_asked;
    // Texts with {WWW}/{BARE} standing for the bases; empty: success.
    std::string login_error;
    std::string refresh_error;
    bool prefix_only = false;  // the texts are prefixes (they go on with the reader's error)
  };
  // The table expects bare to be tried only when www cannot be reached, not when www answers with
  // an error status or an unreadable body. A JSON "error" member becomes the message, except on a
  // 200 with a valid session and user, where it is ignored. Without one, any failed login reads
  // "Invalid login or password."; a refresh reads "Session expired." on 401/403 or a missing
  // session, and "Could not refresh profile: HTTP ..." on other statuses.
  const Case cases[] = {
      {"www refused, bare 401 with error", std::nullopt,
       Reply::json(401, R"({"error":"Account banned"})"), true, "Account banned", "Account banned"},
      {"www 500 html", Reply::text(500, cyrillic_page), Reply::json(200, "{}"), false,
       "VeskoNetwork returned an unreadable auth response (HTTP 500 Internal Server Error): ",
       "VeskoNetwork returned an unreadable auth response (HTTP 500 Internal Server Error): ",
       true},
      {"blank body 200", Reply::json(200, " \r\n\t \n"), std::nullopt, false,
       "VeskoNetwork returned an empty auth response (HTTP 200 OK).",
       "VeskoNetwork returned an empty auth response (HTTP 200 OK)."},
      {"empty body 503", Reply::empty(503), std::nullopt, false,
       "VeskoNetwork returned an empty auth response (HTTP 503 Service Unavailable).",
       "VeskoNetwork returned an empty auth response (HTTP 503 Service Unavailable)."},
      {"empty object", Reply::json(200, "{}"), std::nullopt, false,
       "Server did not return a launcher session.", "Session expired."},
      {"session without user", Reply::json(200, R"({"launcherSession":"n"})"), std::nullopt, false,
       "Server did not return a player profile.", "Session expired."},
      {"403 with session and user",
       Reply::json(403, R"({"launcherSession":"n","user":)" + user_json() + "}"), std::nullopt,
       false, "Invalid login or password.", "Session expired."},
      {"200 with error and a valid reply",
       Reply::json(200, R"({"launcherSession":"n","error":"ignored","user":)" + user_json() + "}"),
       std::nullopt, false, "", ""},
      {"body cut", cut, std::nullopt, false,
       "Could not read auth response: request or response body error",
       "Could not read profile response: request or response body error"},
      // What a site under maintenance or behind a failing proxy sends: the
      // refresh tells these from a refusal of the session.
      {"503 maintenance html", Reply::text(503, maintenance_page), std::nullopt, false,
       "VeskoNetwork returned an unreadable auth response (HTTP 503 Service Unavailable): ",
       "VeskoNetwork returned an unreadable auth response (HTTP 503 Service Unavailable): ", true},
      {"502 proxy html", Reply::text(502, proxy_page), std::nullopt, false,
       "VeskoNetwork returned an unreadable auth response (HTTP 502 Bad Gateway): ",
       "VeskoNetwork returned an unreadable auth response (HTTP 502 Bad Gateway): ", true},
      {"200 html page", Reply::text(200, maintenance_page), std::nullopt, false,
       "VeskoNetwork returned an unreadable auth response (HTTP 200 OK): ",
       "VeskoNetwork returned an unreadable auth response (HTTP 200 OK): ", true},
      {"503 with error", Reply::json(503, R"({"error":"Down for maintenance"})"), std::nullopt,
       false, "Down for maintenance",
       "Could not refresh profile: HTTP 503 Service Unavailable: Down for maintenance"},
      {"429 without error", Reply::json(429, "{}"), std::nullopt, false,
       "Invalid login or password.", "Could not refresh profile: HTTP 429 Too Many Requests"},
      {"500 with session and user",
       Reply::json(500, R"({"launcherSession":"n","user":)" + user_json() + "}"), std::nullopt,
       false, "Invalid login or password.",
       "Could not refresh profile: HTTP 500 Internal Server Error"},
      // The site refusing the session: 401 or 403, whatever the body.
      {"401 without error", Reply::json(401, "{}"), std::nullopt, false,
       "Invalid login or password.", "Session expired."},
      {"403 with error", Reply::json(403, R"({"error":"Account banned"})"), std::nullopt, false,
       "Account banned", "Account banned"},
      {"both time out", slow, slow, true,
       "Could not connect to VeskoNetwork: error sending request for url "
       "({BARE}/api/launcher/auth/login)",
       "Could not refresh profile: error sending request for url "
       "({BARE}/api/launcher/auth/session)"},
      {"both refused", std::nullopt, std::nullopt, true,
       "Could not connect to VeskoNetwork: error sending request for url "
       "({BARE}/api/launcher/auth/login)",
       "Could not refresh profile: error sending request for url "
       "({BARE}/api/launcher/auth/session)"},
  };

  for (const auto& c : cases) {
    // Each case runs twice, once as login and once as refresh, against fresh sites and a fresh
    // state.
    for (const bool login : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (login ? " (login)" : " (refresh)"));
      FakeSitePair sites;
      // Unscripted bases point at these refused ports, so connecting to them fails.
      RefusedPort refused_www, refused_bare;
      const SiteRoute route = login ? SiteRoute::login : SiteRoute::session;
      if (c.www) sites.www.script(route, *c.www);
      if (c.bare) sites.bare.script(route, *c.bare);
      const std::string www = c.www ? sites.www.base() : refused_www.base();
      const std::string bare = c.bare ? sites.bare.base() : refused_bare.base();
      const net::Endpoints endpoints = fakes::site_endpoints(www, bare);
      auto state = state_with_old_session();

      const auto reply =
          login ? launcher_login(state, {endpoints, quick_settings()}, "Alex", kPassword)
                : launcher_refresh_session(state, {endpoints, quick_settings()}, "sent-token-8812");
      std::string expected = login ? c.login_error : c.refresh_error;
      // {BARE} is six characters; it becomes the bare base actually used, so a both-failed error
      // names the last base tried, e.g. "(<bare base>/api/launcher/auth/login)".
      if (const auto at = expected.find("{BARE}"); at != std::string::npos) {
        expected.replace(at, 6, bare);
      }
      if (expected.empty()) {
        ASSERT_TRUE(reply.ok()) << reply.error();
        // Success stores token "n" from launcherSession and nickname "Alex" from user_json,
        // replacing the old session.
        EXPECT_EQ(state.read(), (ipc::LauncherAuthSession{"n", "Alex"}));
      } else {
        ASSERT_FALSE(reply.ok());
        if (c.prefix_only) {
          EXPECT_TRUE(reply.error().starts_with(expected)) << reply.error();
        } else {
          EXPECT_EQ(reply.error(), expected);
        }
        // Neither the password nor the sent refresh token may show up in any error text.
        EXPECT_EQ(reply.error().find(kPassword), std::string::npos);
        EXPECT_EQ(reply.error().find("sent-token-8812"), std::string::npos);
        EXPECT_EQ(state.read(), kOldSession);
      }
      // A refused bare records nothing, so the count is checked only for a scripted bare.
      if (c.bare) {
        EXPECT_EQ(sites.bare.requests(route).size(), c.bare_asked ? 1u : 0u);
      }
    }
  }
}

// The preview counts characters, not bytes: "<html>" (6) plus 214 two-byte characters gives 220
// characters, i.e. 434 bytes.
TEST(AccountCommands, UnreadableReplyShowsTheReaderErrorAndA220CharacterPreview) {
  std::string page = "<html>";
  for (int i = 0; i < 300; ++i) page += "\xD0\x96";
  const auto html = parse_auth_response(500, page);
  ASSERT_FALSE(html.ok());
  std::string preview = "<html>";
  for (int i = 0; i < 214; ++i) preview += "\xD0\x96";
  EXPECT_TRUE(html.error().ends_with(". Body: " + preview)) << html.error();
  // The reader's own JSON error, with its position, comes before the body preview.
  EXPECT_NE(html.error().find(" at line 1 column "), std::string::npos) << html.error();

  // A user without a nickname fails parsing even at HTTP 200, and is still reported as unreadable.
  const auto no_nickname = parse_auth_response(200, R"({"user":{"id":"1"}})");
  ASSERT_FALSE(no_nickname.ok());
  EXPECT_NE(no_nickname.error().find("missing field `nickname`"), std::string::npos);
  EXPECT_TRUE(no_nickname.error().starts_with(
      "VeskoNetwork returned an unreadable auth response (HTTP 200 OK): "));

  // A body the parser treats as blank counts as empty; a status with no reason phrase is shown as
  // "<unknown status code>".
  EXPECT_EQ(parse_auth_response(599, "\xE3\x80\x80\n").error(),
            "VeskoNetwork returned an empty auth response (HTTP 599 <unknown status code>).");
}

// Every body lacks a nickname, so parsing fails and the error carries a preview. String values are
// masked under secret-like keys; SESSION_ID shows the key match ignores case, and spaces around
// the colon are kept as sent.
TEST(AccountCommands, APreviewNeverShowsASecret) {
  struct Case {
    const char* body;
    const char* shown;  // what the preview holds instead of the secret
  };
  // The clientSecret value holds an escaped quote, so masking must run past \" to hide "3391". The
  // token body has no closing brace and is still masked. In the last case "token" is only a value,
  // so "x" stays visible.
  const Case cases[] = {
      {R"({"launcherSession": "s-3391", "user":{"id":"1"}})", R"("launcherSession": "<redacted>")"},
      {R"({"accessToken":"s-3391","user":{"id":"1"}})", R"("accessToken":"<redacted>")"},
      {R"({"refreshToken" : "s-3391","user":{"id":"1"}})", R"("refreshToken" : "<redacted>")"},
      {R"({"user":{"id":"1","SESSION_ID":"s-3391"}})", R"("SESSION_ID":"<redacted>")"},
      {R"({"user":{"id":"1"},"clientSecret":"s-\"3391"})", R"("clientSecret":"<redacted>")"},
      {R"({"user":{"id":"1"},"oldPassword":"s-3391"})", R"("oldPassword":"<redacted>")"},
      {R"({"user":{"id":"1"},"token":"s-3391")", R"("token":"<redacted>")"},
      {R"({"user":{"id":"1"},"note":"token","x":"s-3391"})", R"("x":"s-3391")"},
  };
  for (const Case& c : cases) {
    const auto reply = parse_auth_response(200, c.body);
    ASSERT_FALSE(reply.ok()) << c.body;
    EXPECT_NE(reply.error().find(c.shown), std::string::npos) << reply.error();
    // The "3391" check applies only to cases whose value should be masked.
    if (std::string_view(c.shown).find("redacted") != std::string_view::npos) {
      EXPECT_EQ(reply.error().find("3391"), std::string::npos) << reply.error();
    }
  }
  // A value cut off by the preview's end is masked to the end.
  std::string cut = R"({"user":{"id":"1"},"pad":")" + std::string(180, 'p') + R"(","token":"s-)";
  cut += std::string(100, '9') + "\"}";
  const auto long_reply = parse_auth_response(200, cut);
  ASSERT_FALSE(long_reply.ok());
  EXPECT_TRUE(long_reply.error().ends_with(R"("token":"<redacted>)")) << long_reply.error();
}

// With no launcherSession in the reply, the sent token is kept both in the reply and in the stored
// session.
TEST(LauncherRefreshSession, SendsTheTokenAndKeepsItWhenNoNewOneComes) {
  FakeSitePair sites;
  sites.www.script(SiteRoute::session, Reply::json(200, R"({"user":)" + user_json() + "}"));
  auto state = ipc::new_auth_state();
  const auto reply =
      launcher_refresh_session(state, {sites.endpoints(), quick_settings()}, "sent-token-8812");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply->ends_with(R"(,"token":"sent-token-8812"})")) << *reply;
  EXPECT_EQ(state.read(), (ipc::LauncherAuthSession{"sent-token-8812", "Alex"}));
  const auto seen = sites.www.requests(SiteRoute::session);
  ASSERT_EQ(seen.size(), 1u);
  // Refresh sends the token as a Bearer header with an empty body.
  EXPECT_EQ(seen[0].header("authorization"), "Bearer sent-token-8812");
  EXPECT_EQ(seen[0].body, "");
}

// A launcherSession in the refresh reply replaces the token that was sent.
TEST(LauncherRefreshSession, TakesANewTokenWhenOneComes) {
  FakeSitePair sites;
  sites.www.script(SiteRoute::session,
                   Reply::json(200, R"({"launcherSession":"renewed","user":)" + user_json() + "}"));
  auto state = ipc::new_auth_state();
  const auto reply = launcher_refresh_session(state, {sites.endpoints(), quick_settings()}, "t");
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(state.read(), (ipc::LauncherAuthSession{"renewed", "Alex"}));
}

TEST(LauncherLogin, AddressesAreMadeAbsoluteAgainstTheBaseThatAnswered) {
  FakeSitePair sites;
  RefusedPort refused;
  sites.bare.script(SiteRoute::login,
                    Reply::json(200, R"({"launcherSession":"n","user":{"id":"1","nickname":"A",)"
                                     R"("avatarUrl":"/a.png","skinUrl":"HTTPS://x/s.png"}})"));
  auto state = ipc::new_auth_state();
  const auto reply = launcher_login(
      state, {fakes::site_endpoints(refused.base(), sites.bare.base()), quick_settings()}, "A",
      "p");
  ASSERT_TRUE(reply.ok()) << reply.error();
  const std::string bare = sites.bare.base();
  EXPECT_EQ(*reply, R"({"user":{"id":"1","username":"A","email":"","role":"USER","avatarUrl":")" +
                        bare + R"(/a.png","skinUrl":")" + bare +
                        R"(HTTPS://x/s.png","skinModel":"STEVE","privilege":"Игрок",)"
                        R"("privilegeLevel":0},"token":"n"})");
}

TEST(AbsolutizeUrl, KeepsOnlyExactHttpSchemes) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {"/a.png", "https://b/a.png"},
      {"a.png", "https://ba.png"},
      {"http://x/y", "http://x/y"},
      {"https://x/y", "https://x/y"},
      {"HTTPS://x/y", "https://bHTTPS://x/y"},
      {"", "https://b"},
      {"//cdn/x", "https://b//cdn/x"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(absolutize_url("https://b", value), expected) << value.value_or("(absent)");
  }
}

// Logout POSTs to both bases with the Bearer token and an empty body, replies "null" and clears
// the stored session.
TEST(LauncherLogout, TellsBothBasesAndClearsTheSession) {
  FakeSitePair sites;
  auto state = state_with_old_session();
  const auto reply = launcher_logout(state, {sites.endpoints(), quick_settings()}, "bye-token");
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, "null");
  EXPECT_EQ(state.read(), std::nullopt);
  for (const auto* site : {&sites.www, &sites.bare}) {
    const auto seen = site->requests(SiteRoute::logout);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer bye-token");
    EXPECT_EQ(seen[0].body, "");
  }
}

// A newline in the user agent makes building the client fail, so every command returns "builder
// error" before any request and leaves the old session stored.
TEST(AccountCommands, AClientThatCannotBeBuiltSendsNothingAndKeepsTheSession) {
  FakeSitePair sites;
  net::ClientSettings broken = quick_settings();
  broken.user_agent = "bad\nagent";
  auto state = state_with_old_session();
  const AuthServices services{sites.endpoints(), broken};
  EXPECT_EQ(launcher_login(state, services, "a", kPassword).error(), "builder error");
  EXPECT_EQ(launcher_refresh_session(state, services, "t").error(), "builder error");
  EXPECT_EQ(launcher_logout(state, services, "t").error(), "builder error");
  EXPECT_EQ(state.read(), kOldSession);
  EXPECT_TRUE(sites.www.requests().empty());
}

// Logout still succeeds and clears the session when both bases refuse the connection.
TEST(LauncherLogout, ClearsTheSessionWhenTheNetworkIsDown) {
  RefusedPort www, bare;
  auto state = state_with_old_session();
  const auto reply = launcher_logout(
      state, {fakes::site_endpoints(www.base(), bare.base()), quick_settings()}, "t");
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, "null");
  EXPECT_EQ(state.read(), std::nullopt);
}

}  // namespace
}  // namespace vesko::commands::auth
