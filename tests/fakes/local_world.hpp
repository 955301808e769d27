// The local world: the fake world (fake_world.hpp) dressed for a whole Play
// from the real window, as tools/local_world serves it. On top of the
// install's services it signs in one test player by password, serves the
// catalogue's two packs (Fabric and Forge, whole-instance archives that carry
// the game's settings) with news for each, counts reported play time, answers
// the Java vendor's query for this platform with this machine's Java 17, and
// serves the fake game as Fabric's loader library (the Forge installer
// installs it as the Forge library).
//
//   LocalWorld world({.work_dir = dir, .first_port = 27100, .java_home = "/usr/lib/jvm/..."});
//   world.endpoints()                 // every outside address of the launcher
//   world.observe([](std::string_view service, const RecordedRequest& r, int status,
//                    std::size_t bytes) { ... });
//   world.total_play_seconds()
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_world.hpp"

namespace vesko::fakes {

class LocalWorld {
 public:
  // The test player: signs in with either identity and this password.
  static constexpr std::string_view kIdentity = FakeAccount::kNickname;
  static constexpr std::string_view kEmail = "steve@example.test";
  static constexpr std::string_view kPassword = "local-world";

  static constexpr std::string_view kMinecraftVersion = "1.20.1";
  static constexpr std::string_view kFabricPackId = "vesko-fabric";
  static constexpr std::string_view kFabricLoaderVersion = "0.15.11";
  static constexpr std::string_view kForgePackId = "vesko-forge";
  static constexpr std::string_view kForgeLoaderVersion = "47.2.0";
  // Asset objects: 1.5 MiB in all, enough for the page to show the download
  // progress (it shows totals over 1 MiB).
  static constexpr std::size_t kAssetObjects = 48;
  static constexpr std::size_t kAssetObjectSize = 32 * 1024;
  // How long the game plays before it exits by itself.
  static constexpr int kPlayMillis = 5000;

  struct Options {
    // Where the world writes the Java runtime it packs; must exist.
    std::filesystem::path work_dir{};
    // First of three consecutive loopback ports (site "www", site bare, file
    // host); 0: ports the system picks.
    int first_port = 0;
    // A Java 17 home packed as the vendor's runtime (bin, conf, lib and
    // release) on the first request for it; empty: the vendor has none.
    std::filesystem::path java_home{};
    // Each asset object's reply waits this long (a slower install to watch).
    std::chrono::milliseconds asset_delay{0};
  };

  struct Service {
    std::string name;
    std::string base;
    std::string serves;
  };

  explicit LocalWorld(Options options);
  ~LocalWorld();
  LocalWorld(const LocalWorld&) = delete;
  LocalWorld& operator=(const LocalWorld&) = delete;

  FakeWorld& world() { return *world_; }
  // Every outside address of the launcher, pointing at this world.
  net::Endpoints endpoints() const;
  // The services with their bases, in the order of endpoints().
  std::vector<Service> services() const;

  using Observer = std::function<void(std::string_view service, const RecordedRequest& request,
                                      int status, std::size_t body_bytes)>;
  // `observer` is told of every later request, with the service it was for.
  void observe(Observer observer);

  // Seconds of play reported to either site base so far.
  std::uint64_t total_play_seconds() const { return play_seconds_.load(); }

 private:
  struct Runtime {
    std::string name;
    std::string checksum;
    std::uint64_t size = 0;
  };
  void script_site(FakeSite& site);
  void script_java_vendor();
  formats::LauncherPack pack(std::string_view id, std::string name, std::string loader,
                             std::string_view loader_version, std::string description,
                             const std::vector<std::string>& mods);
  // Packs the runtime on first use; later calls answer the same.
  std::optional<Runtime> runtime();
  // The service a request on the file host was for, by its path.
  static std::string_view file_host_service(std::string_view path);

  Options options_;
  std::unique_ptr<FakeWorld> world_;
  std::atomic<std::uint64_t> play_seconds_{0};
  std::mutex runtime_mutex_;
  std::optional<std::optional<Runtime>> runtime_;
};

}  // namespace vesko::fakes
