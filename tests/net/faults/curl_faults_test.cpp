// libcurl failing where the loopback cannot make it fail: this executable is
// linked with curl_multi_add_handle, curl_multi_perform and curl_multi_poll
// wrapped (see cmake/tests.cmake), and the stand-ins below fail the calls a
// test asks them to.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "fakes/fake_server.hpp"
#include "net/http_errors.hpp"
#include "net/parallel_fetch.hpp"
#include "support/deadline.hpp"

namespace {

// Calls of curl_multi_add_handle so far, and which of them (1-based) to refuse.
std::atomic<int> add_calls{0};
std::atomic<int> refused_call{0};

// A multi handle that has failed stays failed: from the given call (1-based)
// on, every call of the function returns the given code.
struct BreakFrom {
  std::atomic<int> calls{0};
  std::atomic<int> from{0};
  std::atomic<CURLMcode> code{CURLM_OK};

  void arm(int call, CURLMcode failure) {
    calls = 0;
    code = failure;
    from = call;
  }
  std::optional<CURLMcode> failure() {
    const int call = ++calls;
    if (from == 0 || call < from) return std::nullopt;
    return code.load();
  }
};
BreakFrom perform_breaks;
BreakFrom poll_breaks;

}  // namespace

extern "C" CURLMcode __real_curl_multi_add_handle(CURLM* multi, CURL* easy);
extern "C" CURLMcode __real_curl_multi_perform(CURLM* multi, int* running);
extern "C" CURLMcode __real_curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned count,
                                            int timeout_ms, int* ready);

extern "C" CURLMcode __wrap_curl_multi_add_handle(CURLM* multi, CURL* easy) {
  if (++add_calls == refused_call) return CURLM_OUT_OF_MEMORY;
  return __real_curl_multi_add_handle(multi, easy);
}

extern "C" CURLMcode __wrap_curl_multi_perform(CURLM* multi, int* running) {
  if (auto failure = perform_breaks.failure()) return *failure;
  return __real_curl_multi_perform(multi, running);
}

extern "C" CURLMcode __wrap_curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned count,
                                            int timeout_ms, int* ready) {
  if (auto failure = poll_breaks.failure()) return *failure;
  return __real_curl_multi_poll(multi, extra, count, timeout_ms, ready);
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

// What a failed fetch says, whether it failed before the head or in the body.
std::string failure_text(const Result<Response>& outcome) {
  if (!outcome.ok()) return outcome.error();
  return outcome->body.ok() ? "no failure" : outcome->body.error();
}

TEST(FetchAllFaults, AFailedMultiHandleEndsEveryFetchWithAFailureInsteadOfWaiting) {
  FakeServer server;
  // Bodies that stall far longer than the test waits: only the failure can end them.
  Reply stalled = Reply::text(200, std::string(1000, 's'));
  stalled.cut_after = 10;
  stalled.stall_after_cut = 60s;
  server.on("GET", "/stalled", stalled);
  const std::vector<Fetch> fetches = {{server.base() + "/stalled?1"},
                                      {server.base() + "/stalled?2"},
                                      {server.base() + "/stalled?3"}};
  auto client = HttpClient::build(install_client);
  ASSERT_TRUE(client.ok());
  struct Case {
    const char* name;
    BreakFrom& breaks;
    int from_call;
    CURLMcode code;
    std::string (*text)(std::string_view url);
  } cases[] = {
      {"perform out of memory", perform_breaks, 2, CURLM_OUT_OF_MEMORY, out_of_memory_error},
      {"perform internal error", perform_breaks, 3, CURLM_INTERNAL_ERROR, internal_error},
      {"poll unrecoverable", poll_breaks, 2, CURLM_UNRECOVERABLE_POLL, internal_error},
  };
  for (const auto& c : cases) {
    c.breaks.arm(c.from_call, c.code);
    std::map<std::size_t, Result<Response>> outcomes;
    testing::finish_within(20s, c.name, [&] {
      fetch_all(*client, fetches, 2, [&](std::size_t index, Result<Response> outcome) {
        EXPECT_TRUE(outcomes.emplace(index, std::move(outcome)).second) << c.name << index;
      });
    });
    c.breaks.arm(0, CURLM_OK);
    ASSERT_EQ(outcomes.size(), fetches.size()) << c.name;
    for (const auto& [index, outcome] : outcomes) {
      EXPECT_EQ(failure_text(outcome), c.text(fetches[index].url)) << c.name << " " << index;
    }
  }
}

}  // namespace
}  // namespace vesko::net
