// A cold install of the local world's Fabric pack (tools/local_world): the
// launcher's download_modpack into an empty instance folder each round, from
// the world on loopback, with its wall and CPU time (min/median/max over the
// rounds) and every request it makes, by service.
//
//   build-bench/local_install_bench [rounds=7]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "commands/downloader/pack_install.hpp"
#include "fakes/local_world.hpp"
#include "platform/environment.hpp"
#include "round_times.hpp"
#include "support/temp_dir.hpp"

using vesko::bench::Clock;
using vesko::bench::print_rounds;
using vesko::bench::thread_cpu_seconds;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  vesko::testing::TempDir dir;
  vesko::fakes::LocalWorld world({.work_dir = dir.path()});
  std::mutex mutex;
  std::map<std::string, int> requests;
  std::map<std::string, std::size_t> bytes;
  bool counting = true;
  world.observe(
      [&](std::string_view service, const vesko::fakes::RecordedRequest&, int, std::size_t size) {
        std::lock_guard lock(mutex);
        if (!counting) return;
        ++requests[std::string(service)];
        bytes[std::string(service)] += size;
      });

  vesko::platform::MapEnvironment env;
  env.set("HOME", (dir / "home").string());
  vesko::downloader::InstallServices services;
  services.endpoints = world.endpoints();
  vesko::NullEventSink events;
  const std::string pack(vesko::fakes::LocalWorld::kFabricPackId);
  std::vector<double> wall, cpu;
  for (int round = 0; round < rounds; ++round) {
    const std::string root = (dir / ("root-" + std::to_string(round))).string();
    const double cpu_before = thread_cpu_seconds();
    const auto start = Clock::now();
    auto instance = vesko::downloader::download_modpack(events, services, env, pack, root, {});
    wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    cpu.push_back(thread_cpu_seconds() - cpu_before);
    if (!instance) {
      std::fprintf(stderr, "install failed: %s\n", instance.error().c_str());
      return 1;
    }
    std::lock_guard lock(mutex);
    counting = false;  // the first round's requests are the ones shown
  }
  std::printf("cold install of the local world's Fabric pack (%zu asset objects), %d rounds\n",
              vesko::fakes::LocalWorld::kAssetObjects, rounds);
  print_rounds("wall", wall);
  print_rounds("cpu ", cpu);
  int total = 0;
  std::size_t total_bytes = 0;
  for (const auto& [service, count] : requests) {
    std::printf("  %3d requests, %8zu bytes: %s\n", count, bytes[service], service.c_str());
    total += count;
    total_bytes += bytes[service];
  }
  std::printf("requests per cold install: %d, %zu bytes\n", total, total_bytes);
  return 0;
}
