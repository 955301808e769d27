// A loopback world for the pack install: the network's site with its
// catalogue (two bases), and one file host that plays every other outside
// service: the publisher's version metadata and asset object store, Fabric's
// metadata service and repository, the Forge repository, the mod repository
// and the hosts of pack archives and jars. Everything it serves is made
// here (small real jars and zips), with its SHA-1.
//
//   FakeWorld world;                      // empty; or FakeWorld::with_packs()
//   world.add_game_version({});           // 1.20.1: client, libraries, natives, assets
//   world.set_packs({world.fabric_pack()});
//   InstallServices services{.endpoints = world.endpoints()};
//   world.files().requests()              // what the install asked for
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"
#include "fakes/fake_site.hpp"
#include "formats/launcher_pack.hpp"
#include "net/endpoints.hpp"
#include "support/temp_dir.hpp"

namespace vesko::fakes {

struct PublishedFile {
  std::string url;
  std::string sha1;
  std::uint64_t size = 0;
};

struct FakeGameVersion {
  std::string id = "1.20.1";
  std::string asset_index_id = "5";
  std::size_t libraries = 2;
  std::size_t asset_objects = 3;
  std::size_t asset_object_size = 100;
};

class FakeWorld {
 public:
  FakeWorld();
  // A world on three consecutive loopback ports from `first_port`: the site's
  // "www" base, its bare base and the file host (0: ports the system picks).
  explicit FakeWorld(int first_port);
  // A world that serves 1.20.1, Fabric loader 0.15.11, Forge 47.2.0, the skin
  // loader builds and a catalogue with fabric_pack() and forge_pack().
  static std::unique_ptr<FakeWorld> with_packs();

  net::Endpoints endpoints() const;
  FakeSitePair& site() { return site_; }
  FakeServer& files() { return files_; }

  // Serves `bytes` at `path` of the file host.
  PublishedFile publish(const std::string& path, std::string bytes);
  // A zip of (name, content) entries, served at `path`.
  PublishedFile publish_zip(const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& entries);

  void set_packs(const std::vector<formats::LauncherPack>& packs);
  void add_game_version(const FakeGameVersion& version);
  // Asset objects of the given bodies, each served at its hash; with the
  // index `index_id` listing them as "obj/<n>". Replaces an earlier index.
  PublishedFile add_asset_index(const std::string& index_id,
                                const std::vector<std::string>& bodies);
  // Fabric's profile and libraries; `loader_jar` is the loader library's
  // bytes (empty: a small placeholder jar).
  void add_fabric_loader(const std::string& minecraft, const std::string& loader_version,
                         const std::string& loader_jar = "");
  // The stand-in installer jar (built from tests/fakes/java), in the Forge repository.
  PublishedFile add_forge_installer(const std::string& minecraft,
                                    const std::string& loader_version);
  // The mod repository's versions for (minecraft, loader key) and their jars.
  void add_skin_loader(const std::string& minecraft, const std::string& key);

  // Packs served by the file host: a mods archive (Fabric) and a
  // whole-instance archive (Forge), both with a SHA-1.
  formats::LauncherPack fabric_pack();
  formats::LauncherPack forge_pack();

  // Each asset object request waits this long before its reply.
  void set_asset_delay(std::chrono::milliseconds delay) { asset_delay_ = delay; }
  // The most asset object requests that were open at once.
  std::size_t asset_max_in_flight() const { return asset_max_in_flight_; }
  std::size_t asset_requests() const { return asset_requests_; }

 private:
  void serve_asset_object(const std::string& hash, const std::string& body);

  testing::TempDir scratch_;
  FakeSitePair site_;
  FakeServer files_;
  std::chrono::milliseconds asset_delay_{0};
  std::atomic<std::size_t> asset_in_flight_{0};
  std::atomic<std::size_t> asset_max_in_flight_{0};
  std::atomic<std::size_t> asset_requests_{0};
  std::size_t zips_made_ = 0;
  // "minecraft/key" -> the mod repository's reply.
  std::map<std::string, std::string> skin_loader_replies_;
};

// The SHA-1 of `bytes` as lower-case hex.
std::string sha1_hex(std::string_view bytes);

}  // namespace vesko::fakes
