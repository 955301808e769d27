/*
 * Tests fetch_all against a fake server, running four fetches with at most two at a time. The
 * callback gets each fetch's index, so results are gathered in a map by that index. Each fetch
 * sets its own cap on the body.
 */
#include "net/parallel_fetch.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fakes/fake_server.hpp"

namespace vesko::net {
namespace {

using fakes::FakeServer;
using fakes::Reply;

TEST(FetchAll, EachBodyIsHeldOnlyUpToItsOwnLimit) {
  FakeServer server;
  server.on("GET", "/a", Reply::text(200, "12345"));
  Reply big = Reply::text(200, std::string(200000, 'b'));
  big.chunked = true;
  server.on("GET", "/b", big);
  // The same 5-byte body is fetched under limits 5 and 4. A chunked 200000-byte body is fetched
  // under limit 1000 and with no limit given.
  const std::vector<Fetch> fetches = {
      {server.base() + "/a", 5},
      {server.base() + "/a", 4},
      {server.base() + "/b", 1000},
      {server.base() + "/b"},
  };
  auto client = HttpClient::build(install_client);
  ASSERT_TRUE(client.ok());
  std::map<std::size_t, Result<Response>> outcomes;
  fetch_all(*client, fetches, 2, [&](std::size_t index, Result<Response> outcome) {
    outcomes.emplace(index, std::move(outcome));
  });
  ASSERT_EQ(outcomes.size(), 4u);
  // A body over its limit still counts as a successful fetch. The error is in the body, not in the
  // outcome.
  for (const auto& [index, outcome] : outcomes) ASSERT_TRUE(outcome.ok()) << index;
  // A body exactly at its limit is kept; one byte more fails, as the next check shows.
  EXPECT_EQ(outcomes.at(0)->body.value(), "12345");
  EXPECT_EQ(outcomes.at(1)->body.error(),
            "response body larger than 4 bytes for url (" + fetches[1].url + ")");
  EXPECT_EQ(outcomes.at(2)->body.error(),
            "response body larger than 1000 bytes for url (" + fetches[2].url + ")");
  EXPECT_EQ(outcomes.at(3)->body.value(), std::string(200000, 'b'));
}

}  // namespace
}  // namespace vesko::net
