// download_assets of 4,000 asset objects (1 to 64 KiB) from a loopback
// store that waits 10 ms before each reply, against
// `curl --parallel --parallel-max 16` fetching the same list from the same
// store in the same run. The store runs in a process of its own, so each
// side's CPU time and peak memory are its own. Rounds interleave the two
// sides, the order turning each round (curl first, then ours first, ...);
// min/median/max of wall time and CPU time per side, peak memory, and of
// the per-round wall ratio. Target: ours at most 1.0 of curl's in the round.
//
//   build-bench/assets_bench [objects=4000] [rounds=7] [delay_ms=10]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/mojang/assets.hpp"
#include "fakes/fake_world.hpp"
#include "platform/process.hpp"
#include "round_times.hpp"
#include "support/temp_dir.hpp"

namespace {

using vesko::bench::Clock;
using vesko::bench::cpu_seconds;
using vesko::bench::seconds_since;
namespace fs = std::filesystem;

struct Stats {
  std::vector<double> wall, cpu;
  long peak_kib = 0;
};

long self_peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void reset_self_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void print(const char* name, Stats s) {
  std::sort(s.wall.begin(), s.wall.end());
  std::sort(s.cpu.begin(), s.cpu.end());
  std::printf(
      "%-14s wall min %.3f median %.3f max %.3f s | cpu min %.3f median %.3f max %.3f s"
      " | peak memory %ld KiB\n",
      name, s.wall.front(), s.wall[s.wall.size() / 2], s.wall.back(), s.cpu.front(),
      s.cpu[s.cpu.size() / 2], s.cpu.back(), s.peak_kib);
}

std::vector<std::string> make_bodies(std::size_t count) {
  std::mt19937_64 random(42);
  std::uniform_int_distribution<std::size_t> size(1024, 64 * 1024);
  std::vector<std::string> bodies;
  for (std::size_t i = 0; i < count; ++i) {
    std::string body(size(random), '\0');
    for (char& c : body) c = static_cast<char>(random() & 0xff);
    bodies.push_back(std::move(body));
  }
  return bodies;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t objects = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const int delay_ms = argc > 3 ? std::atoi(argv[3]) : 10;

  // The store, in a child process: it writes its base address and the index
  // (one object per line: hash) to the pipe, then serves until stdin closes.
  int to_parent[2];
  int keep_alive[2];
  if (pipe(to_parent) != 0 || pipe(keep_alive) != 0) return 1;
  const pid_t store = fork();
  if (store == 0) {
    close(to_parent[0]);
    close(keep_alive[1]);
    const auto bodies = make_bodies(objects);
    vesko::fakes::FakeWorld world;
    const auto index = world.add_asset_index("bench", bodies);
    world.set_asset_delay(std::chrono::milliseconds(delay_ms));
    std::string out = world.files().base() + "\n" + index.url + "\n";
    for (const auto& body : bodies) out += vesko::fakes::sha1_hex(body) + "\n";
    if (write(to_parent[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(1);
    close(to_parent[1]);
    char byte;
    while (read(keep_alive[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(to_parent[1]);
  close(keep_alive[0]);
  std::string received;
  char buffer[65536];
  for (ssize_t n; (n = read(to_parent[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = received.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(received.substr(at, end - at));
  if (lines.size() != objects + 2) return 1;
  const std::string base = lines[0];
  const std::string index_url = lines[1];

  vesko::testing::TempDir dir;
  vesko::mojang::AssetServices services;
  services.endpoints.asset_object_store_base = base + "/objects";

  // curl's list: one url and one output per object, under objects/hh/hash.
  const fs::path list = dir / "curl-list.txt";
  {
    std::ofstream out(list);
    for (std::size_t i = 2; i < lines.size(); ++i) {
      const std::string& hash = lines[i];
      const std::string rel = hash.substr(0, 2) + "/" + hash;
      out << "url = \"" << base << "/objects/" << rel << "\"\n"
          << "output = \"" << (dir / "curl/objects" / rel).string() << "\"\n";
    }
  }

  Stats ours, curl;
  auto run_curl = [&] {
    fs::remove_all(dir / "curl");
    const double cpu_before = cpu_seconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    auto run = vesko::platform::run_captured({"/usr/bin/curl",
                                              {"-s", "--fail", "--parallel", "--parallel-max", "16",
                                               "--create-dirs", "--config", list.string()},
                                              {},
                                              {}},
                                             std::chrono::minutes(10));
    curl.wall.push_back(seconds_since(start));
    curl.cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - cpu_before);
    if (!run || !run->exit.success()) std::fprintf(stderr, "curl failed\n");
    return run && run->exit.success();
  };
  auto run_ours = [&] {
    fs::remove_all(dir / "ours");
    vesko::NullEventSink events;
    reset_self_peak();
    const double cpu_before = cpu_seconds(RUSAGE_SELF);  // the store is another process
    const auto start = Clock::now();
    const auto status =
        vesko::mojang::download_assets(events, services, dir / "ours", "bench", index_url);
    ours.wall.push_back(seconds_since(start));
    ours.cpu.push_back(cpu_seconds(RUSAGE_SELF) - cpu_before);
    ours.peak_kib = std::max(ours.peak_kib, self_peak_kib());
    if (!status) std::fprintf(stderr, "download_assets failed: %s\n", status.error().c_str());
    return status.ok();
  };
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const bool curl_first = round % 2 == 0;
    for (std::size_t side : vesko::bench::turning_order(round, 2)) {
      if (!(side == 0 ? run_curl() : run_ours())) return 1;
    }
    ratios.push_back(ours.wall.back() / curl.wall.back());
    std::printf("round %d (%s first): curl %.3f s, download_assets %.3f s\n", round + 1,
                curl_first ? "curl" : "ours", curl.wall.back(), ours.wall.back());
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  curl.peak_kib = children.ru_maxrss;
  close(keep_alive[1]);
  waitpid(store, nullptr, 0);

  std::printf("%zu objects, %d ms before each reply, %d rounds\n", objects, delay_ms, rounds);
  print("curl", curl);
  print("download_assets", ours);
  const bool met = vesko::bench::print_ratio("download_assets / curl", ratios, 1.0);
  std::printf("the machine is shared: compare sides within a round, not across runs\n");
  return met ? 0 : 2;
}
