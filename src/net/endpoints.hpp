// Every outside base address the launcher talks to, in one settings record.
// The production values are fixed when the program is built (CMake cache
// variables, see CMakeLists.txt); tests build their own record pointing at
// loopback fakes. Nothing reads these from the environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesko::net {

struct Endpoints {
  // The network's web site: the "www" host first, then the bare domain
  // (a build may name both bases in full instead). Neither ends in a slash;
  // a request address is a base followed by a path.
  std::vector<std::string> site_bases;
  // The game publisher's version metadata service (scheme and host).
  std::string version_metadata_base;
  // The game publisher's asset object store.
  std::string asset_object_store_base;
  // The Java runtime vendor's assets API (scheme and host).
  std::string java_vendor_api_base;
  // Fabric loader metadata service and repository (the repository ends in "/").
  std::string fabric_meta_base;
  std::string fabric_maven_base;
  // Forge repository root.
  std::string forge_maven_base;
  // The mod repository's API.
  std::string modrinth_api_base;

  // The values this build was configured with.
  static const Endpoints& production();
};

// The version manifest's path on the version metadata service.
inline constexpr std::string_view kVersionManifestPath = "/mc/game/version_manifest_v2.json";

// The version manifest's address: the metadata base followed by its path.
std::string version_manifest_url(const Endpoints& endpoints);

// An asset object's address: the store's base, "/", the hash's first two
// characters, "/" and the hash.
std::string asset_object_url(const Endpoints& endpoints, std::string_view hash);

}  // namespace vesko::net
