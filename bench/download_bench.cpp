// download_file of a 1 GB file from a loopback server, SHA-1 checked,
// against `curl -s -o` of the same file from the same server in the same run.
// Runs alternate (curl, ours) to share the machine's state fairly; the median
// of each is compared. Target: ours at most 1.25 times curl's time.
//
//   build-bench/download_bench [size_mib=1024] [rounds=3]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "commands/downloader/download_file.hpp"
#include "core/digest.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The served file: a repeating 1 MiB block of pseudo-random bytes.
std::string make_block() {
  std::string block(1 << 20, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : block) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xff);
  }
  return block;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::size_t size = size_mib << 20;
  const std::string block = make_block();

  vesko::Digest expected(vesko::Digest::Kind::sha1);
  for (std::size_t i = 0; i < size_mib; ++i) expected.update(block);
  const std::string sha1 = expected.hex();

  httplib::Server server;
  server.Get("/big.bin", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size, "application/octet-stream",
                             [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               std::size_t at = offset % block.size();
                               std::size_t n = std::min(length, block.size() - at);
                               return sink.write(block.data() + at, n);
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";

  vesko::testing::TempDir dir;
  auto client = vesko::net::HttpClient::build(vesko::net::main_client);
  vesko::NullEventSink events;
  std::vector<double> ours, curl;
  for (int round = 0; round < rounds; ++round) {
    fs::remove(dir / "curl.bin");
    auto start = Clock::now();
    auto run = vesko::platform::run_captured(
        {"/usr/bin/curl", {"-s", "-o", (dir / "curl.bin").string(), url}, {}, {}},
        std::chrono::minutes(10));
    curl.push_back(seconds_since(start));
    if (!run || !run->exit.success() || fs::file_size(dir / "curl.bin") != size) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }

    fs::remove(dir / "ours.bin");
    start = Clock::now();
    auto status =
        vesko::downloader::download_file(events, *client, dir.path(), {url, "ours.bin", sha1});
    ours.push_back(seconds_since(start));
    if (!status) {
      std::fprintf(stderr, "download_file failed: %s\n", status.error().c_str());
      return 1;
    }
    std::printf("round %d: curl %.3f s, download_file %.3f s\n", round + 1, curl.back(),
                ours.back());
  }
  server.stop();
  serving.join();

  const double ratio = median(ours) / median(curl);
  std::printf(
      "%zu MiB: curl -s -o median %.3f s (%.0f MiB/s), download_file+SHA-1 median %.3f s "
      "(%.0f MiB/s), ratio %.2f (target <= 1.25)\n",
      size_mib, median(curl), size_mib / median(curl), median(ours), size_mib / median(ours),
      ratio);
  return ratio <= 1.25 ? 0 : 2;
}
