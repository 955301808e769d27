// download_file of a 1 GB file from a loopback server, SHA-1 checked,
// against `curl -s -o` of the same file from the same server in the same run.
// Rounds interleave the two, the order turning each round (curl first, then
// ours first, ...), so both share the machine's state fairly. Each run gives
// its wall time and its CPU time (user and system): ours is this process's
// (the SHA-1 runs on a second thread, so wall time hides its cost), curl's
// is the reaped child's. The file is served from a child process, so neither
// CPU time holds the server's. After each run the written file is removed and
// the disk synced, outside the timing, so no run pays for the previous run's
// write-back. Target: ours at most 1.0 of curl's wall time in the round
// (min/median/max of the per-round ratio).
//
//   build-bench/download_bench [size_mib=1024] [rounds=7]
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/downloader/download_file.hpp"
#include "core/digest.hpp"
#include "platform/process.hpp"
#include "round_times.hpp"
#include "support/temp_dir.hpp"

namespace {

using vesko::bench::Clock;
using vesko::bench::cpu_seconds;
using vesko::bench::seconds_since;

double median(const std::vector<double>& v) {
  return vesko::bench::spread(v).median;
}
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

// Serves /big.bin from a forked child (before this process has any other
// thread); gives the child's process id and the port.
std::pair<pid_t, int> start_server(const std::string& block, std::size_t size) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    httplib::Server server;
    server.Get("/big.bin", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          size, "application/octet-stream",
          [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::size_t at = offset % block.size();
            std::size_t n = std::min(length, block.size() - at);
            return sink.write(block.data() + at, n);
          });
    });
    int port = server.bind_to_any_port("127.0.0.1");  // listening from here on
    if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
    close(fds[1]);
    server.listen_after_bind();
    _exit(0);
  }
  close(fds[1]);
  int port = 0;
  if (pid < 0 || read(fds[0], &port, sizeof port) != sizeof port) port = 0;
  close(fds[0]);
  return {pid, port};
}

struct Runs {
  std::vector<double> wall, cpu;
};

void print_row(const char* name, const Runs& runs, std::size_t size_mib) {
  auto [wall_min, wall_max] = std::minmax_element(runs.wall.begin(), runs.wall.end());
  auto [cpu_min, cpu_max] = std::minmax_element(runs.cpu.begin(), runs.cpu.end());
  std::printf("%-22s wall %.3f/%.3f/%.3f s (%.0f MiB/s)   CPU %.3f/%.3f/%.3f s\n", name, *wall_min,
              median(runs.wall), *wall_max, size_mib / median(runs.wall), *cpu_min,
              median(runs.cpu), *cpu_max);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::size_t size = size_mib << 20;
  const std::string block = make_block();

  const auto [server, port] = start_server(block, size);
  if (server <= 0 || port <= 0) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";

  vesko::Digest expected(vesko::Digest::Kind::sha1);
  for (std::size_t i = 0; i < size_mib; ++i) expected.update(block);
  const std::string sha1 = expected.hex();

  vesko::testing::TempDir dir;
  auto client = vesko::net::HttpClient::build(vesko::net::main_client);
  vesko::NullEventSink events;
  Runs ours, curl;
  // Drops the written file and lets the disk catch up before the next run.
  auto settle = [&] {
    fs::remove(dir / "curl.bin");
    fs::remove(dir / "ours.bin");
    ::sync();
  };
  auto run_curl = [&] {
    const double cpu = cpu_seconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    auto run = vesko::platform::run_captured(
        {"/usr/bin/curl", {"-s", "-o", (dir / "curl.bin").string(), url}, {}, {}},
        std::chrono::minutes(10));
    curl.wall.push_back(seconds_since(start));
    curl.cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - cpu);
    const bool ok = run && run->exit.success() && fs::file_size(dir / "curl.bin") == size;
    settle();
    return ok;
  };
  auto run_ours = [&] {
    const double cpu = cpu_seconds(RUSAGE_SELF);
    const auto start = Clock::now();
    auto status =
        vesko::downloader::download_file(events, *client, dir.path(), {url, "ours.bin", sha1});
    ours.wall.push_back(seconds_since(start));
    ours.cpu.push_back(cpu_seconds(RUSAGE_SELF) - cpu);
    if (!status) std::fprintf(stderr, "download_file failed: %s\n", status.error().c_str());
    settle();
    return status.ok();
  };
  settle();
  int failed = 0;
  std::vector<double> ratios;
  for (int round = 0; round < rounds && failed == 0; ++round) {
    const bool curl_first = round % 2 == 0;
    for (std::size_t side : vesko::bench::turning_order(round, 2)) {
      if (failed == 0 && side == 0 && !run_curl()) failed = 1;
      if (failed == 0 && side == 1 && !run_ours()) failed = 2;
    }
    if (failed == 0) {
      ratios.push_back(ours.wall.back() / curl.wall.back());
      std::printf(
          "round %d (%s first): curl %.3f s wall %.3f s CPU, download_file %.3f s wall "
          "%.3f s CPU\n",
          round + 1, curl_first ? "curl" : "ours", curl.wall.back(), curl.cpu.back(),
          ours.wall.back(), ours.cpu.back());
    }
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  if (failed == 1) std::fprintf(stderr, "curl failed\n");
  if (failed != 0) return 1;

  std::printf("%zu MiB, %d rounds, min/median/max:\n", size_mib, rounds);
  print_row("curl -s -o", curl, size_mib);
  print_row("download_file+SHA-1", ours, size_mib);
  std::printf("ratio of medians: CPU %.2f\n", median(ours.cpu) / median(curl.cpu));
  const bool met = vesko::bench::print_ratio("download_file / curl", ratios, 1.0);
  std::printf("the machine is shared: compare sides within a round, not across runs\n");
  return met ? 0 : 2;
}
