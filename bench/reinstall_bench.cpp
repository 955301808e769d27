// A second download_modpack of a complete Fabric instance, nothing left to
// fetch: its wall and CPU time (min/median/max over the rounds) and every
// request it makes to the loopback world. The world serves a game version
// with 60 libraries and 4,000 asset objects, so the run shows what checking
// a full instance costs.
//
//   build-bench/reinstall_bench [rounds=7]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "commands/downloader/pack_install.hpp"
#include "fakes/fake_world.hpp"
#include "platform/environment.hpp"
#include "round_times.hpp"
#include "support/temp_dir.hpp"

using vesko::bench::Clock;
using vesko::bench::print_rounds;
using vesko::bench::thread_cpu_seconds;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  vesko::fakes::FakeWorld world;
  world.add_game_version({.id = "1.20.1",
                          .asset_index_id = "5",
                          .libraries = 60,
                          .asset_objects = 4000,
                          .asset_object_size = 2048});
  world.add_fabric_loader("1.20.1", "0.15.11");
  world.add_skin_loader("1.20.1", "fabric");
  world.set_packs({world.fabric_pack()});

  vesko::testing::TempDir dir;
  vesko::platform::MapEnvironment env;
  env.set("HOME", (dir / "home").string());
  vesko::downloader::InstallServices services;
  services.endpoints = world.endpoints();
  vesko::NullEventSink events;
  const std::string root = (dir / "root").string();
  auto first = vesko::downloader::download_modpack(events, services, env, "fabric-pack", root, {});
  if (!first) {
    std::fprintf(stderr, "first install failed: %s\n", first.error().c_str());
    return 1;
  }

  std::vector<double> wall, cpu;
  std::map<std::string, int> requests;
  for (int round = 0; round < rounds; ++round) {
    world.files().clear_requests();
    world.site().www.server().clear_requests();
    const double cpu_before = thread_cpu_seconds();
    const auto start = Clock::now();
    auto again =
        vesko::downloader::download_modpack(events, services, env, "fabric-pack", root, {});
    wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    cpu.push_back(thread_cpu_seconds() - cpu_before);
    if (!again || *again != *first) {
      std::fprintf(stderr, "second install failed or replied differently\n");
      return 1;
    }
    if (round == 0) {
      for (const auto& r : world.site().www.requests()) ++requests["site " + r.path];
      for (const auto& r : world.files().requests()) ++requests["files " + r.path];
    }
  }
  std::printf(
      "second install of a complete instance (60 libraries, 4000 asset objects), %d rounds\n",
      rounds);
  print_rounds("wall", wall);
  print_rounds("cpu ", cpu);
  int total = 0;
  for (const auto& [path, count] : requests) {
    std::printf("  %d x %s\n", count, path.c_str());
    total += count;
  }
  std::printf("requests per second install: %d\n", total);
  return 0;
}
