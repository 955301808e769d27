// libcurl failing where the loopback cannot make it fail: this executable is
// linked with curl_multi_add_handle wrapped (see cmake/tests.cmake), and the
// stand-in below refuses the calls a test asks it to.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>

#include "fakes/fake_server.hpp"
#include "net/http_errors.hpp"
#include "net/parallel_fetch.hpp"
#include "support/deadline.hpp"

namespace {

// Calls of curl_multi_add_handle so far, and which of them (1-based) to refuse.
std::atomic<int> add_calls{0};
std::atomic<int> refused_call{0};

}  // namespace

extern "C" CURLMcode __real_curl_multi_add_handle(CURLM* multi, CURL* easy);

extern "C" CURLMcode __wrap_curl_multi_add_handle(CURLM* multi, CURL* easy) {
  if (++add_calls == refused_call) return CURLM_OUT_OF_MEMORY;
  return __real_curl_multi_add_handle(multi, easy);
}

namespace vesko::net {
namespace {

using namespace std::chrono_literals;
using fakes::FakeServer;
using fakes::Reply;

TEST(FetchAllFaults, ATransferLibcurlWillNotStartEndsWithAFailureAndTheRestGoOn) {
  FakeServer server;
  server.on("GET", "/x", Reply::text(200, "body"));
  const std::vector<Fetch> fetches = {
      {server.base() + "/x"}, {server.base() + "/x?2"}, {server.base() + "/x?3"}};
  auto client = HttpClient::build(install_client);
  ASSERT_TRUE(client.ok());
  add_calls = 0;
  refused_call = 2;
  std::map<std::size_t, Result<Response>> outcomes;
  testing::finish_within(20s, "fetch_all", [&] {
    fetch_all(*client, fetches, 2, [&](std::size_t index, Result<Response> outcome) {
      outcomes.emplace(index, std::move(outcome));
    });
  });
  refused_call = 0;
  ASSERT_EQ(outcomes.size(), 3u);
  ASSERT_FALSE(outcomes.at(1).ok());
  EXPECT_EQ(outcomes.at(1).error(), send_error(fetches[1].url));
  for (std::size_t index : {0u, 2u}) {
    ASSERT_TRUE(outcomes.at(index).ok()) << index;
    EXPECT_EQ(outcomes.at(index)->body.value(), "body");
  }
}

}  // namespace
}  // namespace vesko::net
