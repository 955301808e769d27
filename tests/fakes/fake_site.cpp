/*
 * Builds the fake site from a fixed table of (route, method, path) and scripts the account routes
 * by default: login and logout answer any request, while session, join token and playtime require
 * the fake account's bearer token and otherwise answer 401 "Session expired.". Manifest and news
 * stay unscripted, so the underlying server answers 404 until a test scripts them.
 */
#include "fakes/fake_site.hpp"

namespace vesko::fakes {
namespace {

// One row of the route table; the views point at string literals, so they stay valid for the whole
// program.
struct RouteInfo {
  SiteRoute route;
  std::string_view method;
  std::string_view path;
};

constexpr RouteInfo kRoutes[] = {
    {SiteRoute::login, "POST", "/api/launcher/auth/login"},
    {SiteRoute::session, "GET", "/api/launcher/auth/session"},
    {SiteRoute::logout, "POST", "/api/launcher/auth/logout"},
    {SiteRoute::join_token, "POST", "/api/minecraft/session/create"},
    {SiteRoute::playtime, "POST", "/api/launcher/playtime"},
    {SiteRoute::manifest, "GET", "/launcher/packs/manifest.json"},
    {SiteRoute::news, "GET", "/api/launcher/news"},
};

// A linear search of kRoutes; a route absent from the table yields the login row.
const RouteInfo& info(SiteRoute route) {
  for (const auto& r : kRoutes) {
    if (r.route == route) return r;
  }
  return kRoutes[0];
}

bool has_account_token(const RecordedRequest& request) {
  // A missing header gives nullopt, which compares unequal to the string, so that request counts
  // as signed out.
  return request.header("authorization") == "Bearer " + std::string(FakeAccount::kToken);
}

Reply expired() {
  return Reply::json(401, R"({"error":"Session expired."})");
}

}  // namespace

std::string_view route_method(SiteRoute route) {
  return info(route).method;
}

std::string_view route_path(SiteRoute route) {
  return info(route).path;
}

std::string FakeAccount::user_json() {
  return std::string(R"({"id":"u-1","nickname":")") + std::string(kNickname) +
         R"(","email":"steve@example.test","role":"USER","avatarUrl":"/avatars/u-1.png",)"
         R"("skinUrl":null,"skinModel":"SLIM","privilege":"VIP","privilegeLevel":2})";
}

// Embeds user_json() as it stands, so the user object of the login reply equals the one in the
// session reply.
std::string FakeAccount::login_reply_json() {
  return R"({"user":)" + user_json() + R"(,"launcherSession":")" + std::string(kToken) + "\"}";
}

FakeSite::FakeSite() {
  script_defaults();
}

FakeSite::FakeSite(int port) : server_(port) {
  script_defaults();
}

void FakeSite::script_defaults() {
  script(SiteRoute::login, Reply::json(200, FakeAccount::login_reply_json()));
  script(SiteRoute::session, [](const RecordedRequest& request) {
    if (!has_account_token(request)) return expired();
    return Reply::json(200, R"({"user":)" + FakeAccount::user_json() + "}");
  });
  script(SiteRoute::logout, Reply::empty(204));
  script(SiteRoute::join_token, [](const RecordedRequest& request) {
    if (!has_account_token(request)) return expired();
    return Reply::json(200, R"({"token":")" + std::string(FakeAccount::kJoinToken) +
                                R"(","expiresAt":")" + std::string(FakeAccount::kExpiresAt) +
                                "\"}");
  });
  script(SiteRoute::playtime, [](const RecordedRequest& request) {
    return has_account_token(request) ? Reply::empty(204) : expired();
  });
}

void FakeSite::script(SiteRoute route, Reply reply) {
  server_.on(std::string(route_method(route)), std::string(route_path(route)), std::move(reply));
}

void FakeSite::script(SiteRoute route, std::vector<Reply> replies) {
  server_.on(std::string(route_method(route)), std::string(route_path(route)), std::move(replies));
}

void FakeSite::script(SiteRoute route, Handler handler) {
  server_.on(std::string(route_method(route)), std::string(route_path(route)), std::move(handler));
}

std::vector<RecordedRequest> FakeSite::requests(SiteRoute route) const {
  // The server filters by path only, so requests with the same path and another method are dropped
  // here; each kept copy is moved out of the temporary list.
  std::vector<RecordedRequest> out;
  for (auto& r : server_.requests(route_path(route))) {
    if (r.method == route_method(route)) out.push_back(std::move(r));
  }
  return out;
}

net::Endpoints FakeSitePair::endpoints() const {
  return site_endpoints(www.base(), bare.base());
}

net::ClientSettings quick_auth_client(std::chrono::milliseconds total_timeout) {
  // Copies the account client's settings and changes only the connect time-out, to 400 ms, and the
  // total time-out, to the given value.
  net::ClientSettings s = net::auth_client;
  s.connect_timeout = std::chrono::milliseconds(400);
  s.total_timeout = total_timeout;
  return s;
}

net::Endpoints site_endpoints(std::string www_base, std::string bare_base) {
  // Only site_bases is filled, www first; every other endpoint keeps its default.
  net::Endpoints e;
  e.site_bases = {std::move(www_base), std::move(bare_base)};
  return e;
}

}  // namespace vesko::fakes
