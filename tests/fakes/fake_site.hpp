// A fake of the network's web site on loopback: every route the launcher calls
// is a scripted service. Run two, as the "www" base and the bare base:
//
//   FakeSitePair sites;
//   net::Endpoints endpoints = sites.endpoints();      // site_bases = {www, bare}
//   sites.www.script(SiteRoute::login, Reply::json(401, R"({"error":"X"})"));
//   sites.bare.requests(SiteRoute::login)[0].body
//
// Unscripted, the account routes answer as a working site would for the
// account below (login for any identity, session and join tokens for its
// token); the catalogue routes answer 404 until scripted.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_server.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"

namespace vesko::fakes {

enum class SiteRoute { login, session, logout, join_token, playtime, manifest, news };

// The method and path of a route ("POST", "/api/launcher/auth/login").
std::string_view route_method(SiteRoute route);
std::string_view route_path(SiteRoute route);

// The account the unscripted site signs in.
struct FakeAccount {
  static constexpr std::string_view kNickname = "Steve_1";
  static constexpr std::string_view kToken = "fake-session-token";
  static constexpr std::string_view kJoinToken = "fake-join-token";
  static constexpr std::string_view kExpiresAt = "2030-01-01T00:00:00Z";
  // The `user` object of its login and session replies.
  static std::string user_json();
  // A whole login reply: user and launcherSession.
  static std::string login_reply_json();
};

class FakeSite {
 public:
  FakeSite();
  // A site at a fixed loopback port (0: the system picks one).
  explicit FakeSite(int port);

  std::string base() const { return server_.base(); }
  FakeServer& server() { return server_; }

  void script(SiteRoute route, Reply reply);
  void script(SiteRoute route, std::vector<Reply> replies);
  void script(SiteRoute route, Handler handler);

  std::vector<RecordedRequest> requests(SiteRoute route) const;
  std::vector<RecordedRequest> requests() const { return server_.requests(); }

 private:
  void script_defaults();
  FakeServer server_;
};

// The two bases of the site.
struct FakeSitePair {
  FakeSitePair() = default;
  // The "www" base at `first_port`, the bare base at the next port (0: ports
  // the system picks).
  explicit FakeSitePair(int first_port)
      : www(first_port), bare(first_port == 0 ? 0 : first_port + 1) {}

  FakeSite www;
  FakeSite bare;
  // Loopback endpoints: site_bases = {www, bare}; the other services unset.
  net::Endpoints endpoints() const;
};

// The account client's settings with short time-outs, so tests that wait for
// one stay quick.
net::ClientSettings quick_auth_client(
    std::chrono::milliseconds total_timeout = std::chrono::milliseconds(600));

// Endpoints whose site bases are the given two addresses.
net::Endpoints site_endpoints(std::string www_base, std::string bare_base);

}  // namespace vesko::fakes
