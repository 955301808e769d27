/*
 * Exercises the fake servers end to end through the real HTTP client: replies given in turn and
 * requests recorded, sixteen requests held open at once, and the fake site's default account
 * routes. Each request builds its own client from the main settings.
 */
#include "fakes/fake_server.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fakes/fake_site.hpp"
#include "net/http_client.hpp"

namespace vesko::fakes {
namespace {

using namespace std::chrono_literals;

net::HttpClient client() {
  return net::HttpClient::build(net::main_client).value();
}

TEST(FakeServer, RepliesInTurnAndRecordsEachRequest) {
  FakeServer server;
  // Three requests meet two replies, so the expected statuses 503, 200, 200 show the last reply
  // repeating.
  server.on("POST", "/seq", {Reply::empty(503), Reply::text(200, "second")});
  std::vector<long> statuses;
  for (int i = 0; i < 3; ++i) {
    auto request =
        net::Request::post(server.base() + "/seq?n=" + std::to_string(i), "b", "text/plain");
    statuses.push_back(client().send(request)->head.status);
  }
  EXPECT_EQ(statuses, (std::vector<long>{503, 200, 200}));
  const auto seen = server.requests("/seq");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].target, "/seq?n=2");
  EXPECT_EQ(seen[2].body, "b");
  // The header is looked up in upper case to check the case-insensitive match.
  EXPECT_EQ(seen[2].header("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(client().send(net::Request::get(server.base() + "/other"))->head.status, 404);
}

TEST(FakeServer, ServesSixteenRequestsAtOnce) {
  FakeServer server;
  std::mutex mutex;
  std::condition_variable cv;
  int waiting = 0;
  server.on("GET", "/gate", [&](const RecordedRequest&) {
    std::unique_lock lock(mutex);
    ++waiting;
    cv.notify_all();
    // Each handler call holds its server thread until 16 calls have arrived; if the server ran
    // fewer at once, the waiters time out after 5 s and reply 504, which fails the check below.
    const bool all_in = cv.wait_for(lock, 5s, [&] { return waiting >= 16; });
    return Reply::text(all_in ? 200 : 504, "");
  });
  std::vector<std::thread> threads;
  std::vector<long> statuses(16);
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      auto r = client().send(net::Request::get(server.base() + "/gate"));
      // A transport failure records 0, which also fails the all-200 check.
      statuses[i] = r.ok() ? r->head.status : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(statuses, std::vector<long>(16, 200));
}

TEST(FakeSite, AnswersTheAccountRoutesUnscripted) {
  FakeSite site;
  auto login = client().send(
      net::Request::post(site.base() + "/api/launcher/auth/login", "{}", "application/json"));
  ASSERT_TRUE(login.ok());
  EXPECT_EQ(*login->body, FakeAccount::login_reply_json());
  auto join =
      net::Request::post(site.base() + "/api/minecraft/session/create", "{}", "application/json");
  // Without the account token the join route answers 401; with the bearer header it answers 200,
  // and both calls are recorded.
  EXPECT_EQ(client().send(join)->head.status, 401);
  join.headers.emplace_back("Authorization", "Bearer " + std::string(FakeAccount::kToken));
  EXPECT_EQ(client().send(join)->head.status, 200);
  EXPECT_EQ(site.requests(SiteRoute::join_token).size(), 2u);
  // The catalogue manifest is not scripted by default, so it falls through to 404.
  EXPECT_EQ(
      client().send(net::Request::get(site.base() + "/launcher/packs/manifest.json"))->head.status,
      404);
}

}  // namespace
}  // namespace vesko::fakes
