// The launcher's whole outside world on loopback, made of the fakes: the
// network's site on both bases (accounts, catalogue, news, join tokens, play
// time), the game publisher's version metadata and asset store, the Java
// runtime vendor, Fabric's metadata and repository, the Forge repository, the
// mod repository and a file host. Its documents agree with each other: every
// digest it announces is the digest of the bytes it serves, every address it
// names is one of its own.
//
//   FakeWorld world({.work_dir = dir, .game_jar = jar, .java_home = "/usr/lib/jvm/..."});
//   net::Endpoints endpoints = world.endpoints();
//   world.observe([](const FakeWorld::Service& s, const RecordedRequest& r, int status,
//                    std::size_t bytes) { ... });
//   ... sign in as FakeWorld::kIdentity / kPassword, install kFabricPackId ...
//   world.total_play_seconds()
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_server.hpp"
#include "fakes/fake_site.hpp"
#include "net/endpoints.hpp"

namespace vesko::fakes {

class FakeWorld {
 public:
  // The test player: signs in with either identity and this password.
  static constexpr std::string_view kIdentity = FakeAccount::kNickname;
  static constexpr std::string_view kEmail = "steve@example.test";
  static constexpr std::string_view kPassword = "local-world";

  static constexpr std::string_view kMinecraftVersion = "1.20.1";
  static constexpr std::string_view kAssetIndexId = "5";
  static constexpr std::string_view kFabricPackId = "vesko-fabric";
  static constexpr std::string_view kFabricLoaderVersion = "0.15.11";
  static constexpr std::string_view kForgePackId = "vesko-forge";
  static constexpr std::string_view kForgeLoaderVersion = "47.2.0";
  static constexpr std::string_view kForgeVersionId = "1.20.1-forge-47.2.0";
  // The launcher version the catalogue names (the current one: no update offered).
  static constexpr std::string_view kLauncherVersion = "0.1.18";
  // Game assets the publisher's index lists.
  static constexpr int kAssetObjects = 48;

  struct Options {
    // Where the world writes the archives it serves; must exist.
    std::filesystem::path work_dir{};
    // First of ten consecutive loopback ports, in the order of services();
    // 0: every server on a port the system picks.
    int first_port = 0;
    // The game jar (Fabric's loader library and the Forge installer); empty:
    // a placeholder jar that runs nothing.
    std::filesystem::path game_jar{};
    // A Java 17 home packed as the vendor's runtime (bin, conf, lib and
    // release), on the first request for it; empty: the vendor has no runtime.
    std::filesystem::path java_home{};
  };

  struct Service {
    std::string name;
    std::string base;
    std::string serves;
    FakeServer* server;
  };

  explicit FakeWorld(Options options);
  ~FakeWorld();
  FakeWorld(const FakeWorld&) = delete;
  FakeWorld& operator=(const FakeWorld&) = delete;

  // Every outside address of the launcher, pointing at this world.
  net::Endpoints endpoints() const;
  // The ten servers in port order: site (www), site (bare), publisher, asset
  // store, Java vendor, Fabric metadata, Fabric repository, Forge repository,
  // mod repository, file host.
  const std::vector<Service>& services() const { return services_; }

  using Observer = std::function<void(const Service& service, const RecordedRequest& request,
                                      int status, std::size_t body_bytes)>;
  // `observer` is told of every later request to any of the servers.
  void observe(Observer observer);

  // Seconds of play reported to either site base so far.
  std::uint64_t total_play_seconds() const { return play_seconds_.load(); }
  // The catalogue as served.
  const std::string& catalogue_json() const { return catalogue_; }

  FakeSite www;
  FakeSite bare;
  FakeServer publisher;
  FakeServer assets;
  FakeServer java_vendor;
  FakeServer fabric_meta;
  FakeServer fabric_maven;
  FakeServer forge_maven;
  FakeServer mod_repository;
  FakeServer files;

 private:
  // Serves `bytes` at `path` on the file host; gives its address.
  std::string host_file(const std::string& path, std::string bytes);
  std::string make_jar(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& entries);
  void script_site(FakeSite& site);
  void script_publisher();
  void script_loaders();
  void script_mod_repository();
  void script_java_vendor();
  void script_catalogue();

  struct Runtime {
    std::string name;
    std::string checksum;
    std::uint64_t size = 0;
  };
  // Packs the runtime on first use; later calls wait for the same result.
  std::optional<Runtime> runtime();

  Options options_;
  std::vector<Service> services_;
  std::string game_jar_;
  std::string catalogue_;
  std::atomic<std::uint64_t> play_seconds_{0};
  std::mutex runtime_mutex_;
  std::optional<std::optional<Runtime>> runtime_;
};

}  // namespace vesko::fakes
