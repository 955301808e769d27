// Bounded loopback load on the bridge: 10,000 requests from 32 clients, half
// with a wrong nonce. Prints requests per second and latency percentiles.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "fakes/fake_site.hpp"
#include "ipc/auth_bridge.hpp"

namespace vesko::ipc {
namespace {

using Clock = std::chrono::steady_clock;

// Requests are dealt out by stride: client c sends c, c+32, and so on. 10000 = 312 × 32 + 16, so
// clients 0–15 send 313 requests each and clients 16–31 send 312.
constexpr int kRequests = 10000;
constexpr int kClients = 32;

// Resident memory of this process, in bytes.
long resident_bytes() {
  // The second field of statm is resident pages, so multiplying by the page size gives bytes. If
  // the file can't be read, resident stays 0.
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Each client fills its own Tally, and run_load merges them after every thread has joined, so no
// counter is shared between threads.
struct Tally {
  int ok_right = 0;    // 200 for a right nonce
  int ok_wrong = 0;    // 401 for a wrong nonce
  int unexpected = 0;  // anything else
  std::vector<double> latencies_ms;
};

// Sends requests i = first, first + step, ... < total; odd ones carry a wrong nonce.
Tally run_client(int port, const std::string& nonce, int first, int step, int total) {
  Tally tally;
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::string wrong = nonce;
  // Flipping the first character between 'f' and 'e' always yields a different nonce. This needs a
  // non-empty nonce.
  wrong[0] = wrong[0] == 'f' ? 'e' : 'f';
  const std::string body = R"({"nickname":"Steve_1"})";
  for (int i = first; i < total; i += step) {
    // Even indices carry the right nonce. Over 0..9999 that is exactly 5000 of each kind.
    const bool right = i % 2 == 0;
    const httplib::Headers headers{{"x-vesko-ipc-nonce", right ? nonce : wrong}};
    const auto start = Clock::now();
    const auto res = client.Post("/v1/minecraft/join-token", headers, body, "application/json");
    // Latency is recorded for every request, including ones that fail or get no reply.
    tally.latencies_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // A null res (no response) falls through to unexpected, as does any status other than the one
    // expected for the nonce.
    if (res && right && res->status == 200) {
      ++tally.ok_right;
    } else if (res && !right && res->status == 401) {
      ++tally.ok_wrong;
    } else {
      ++tally.unexpected;
    }
  }
  return tally;
}

Tally run_load(const AuthBridge& bridge, int total) {
  // The vector is sized before any thread starts, so each thread writes only its own slot and
  // nothing reallocates.
  std::vector<Tally> tallies(kClients);
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      tallies[c] = run_client(bridge.info().port, bridge.info().nonce, c, kClients, total);
    });
  }
  for (auto& t : threads) t.join();
  Tally all;
  for (auto& t : tallies) {
    all.ok_right += t.ok_right;
    all.ok_wrong += t.ok_wrong;
    all.unexpected += t.unexpected;
    all.latencies_ms.insert(all.latencies_ms.end(), t.latencies_ms.begin(), t.latencies_ms.end());
  }
  return all;
}

TEST(AuthBridgeLoad, TenThousandRequestsFromThirtyTwoClients) {
  fakes::FakeSite upstream;
  net::Endpoints endpoints = fakes::site_endpoints(upstream.base(), upstream.base());
  auto state = new_auth_state();
  set_auth_session(state, LauncherAuthSession{std::string(fakes::FakeAccount::kToken),
                                              std::string(fakes::FakeAccount::kNickname)});
  auto bridge = start_launcher_auth_bridge(state, endpoints);
  ASSERT_TRUE(bridge.ok()) << bridge.error();

  // Warm up the thread pools and allocator arenas once, then measure.
  (void)run_load(*bridge, 2000);
  // Clearing the upstream's recorded requests before each memory reading keeps that record out of
  // the measured difference.
  upstream.server().clear_requests();
  const long before = resident_bytes();
  const auto start = Clock::now();
  Tally tally = run_load(*bridge, kRequests);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  upstream.server().clear_requests();
  const long after = resident_bytes();

  EXPECT_EQ(tally.unexpected, 0);
  EXPECT_EQ(tally.ok_right, kRequests / 2);
  EXPECT_EQ(tally.ok_wrong, kRequests / 2);
  // Resident growth across the measured run must stay under 10 MiB.
  EXPECT_LT(after - before, 10L * 1024 * 1024) << "before " << before << " after " << after;

  std::sort(tally.latencies_ms.begin(), tally.latencies_ms.end());
  // Percentile by index q × (n − 1), truncated. With 10000 samples, p50 is index 4999 and p99 is
  // index 9899.
  const auto at = [&](double q) {
    return tally.latencies_ms[static_cast<std::size_t>(q * (tally.latencies_ms.size() - 1))];
  };
  std::printf(
      "bridge load: %d requests, %d clients, %.0f requests/s, p50 %.2f ms, p99 %.2f ms, "
      "max %.2f ms, memory change %+ld KiB\n",
      kRequests, kClients, kRequests / seconds, at(0.5), at(0.99), tally.latencies_ms.back(),
      (after - before) / 1024);
}

}  // namespace
}  // namespace vesko::ipc
