// The CustomSkinLoader mod in a Fabric or Forge instance's mods folder:
// jars unfit for the loader are removed, a fitting jar is kept, and when
// none is there one build is picked from the mod repository and downloaded.
// Decided from the folder's contents on every install; no marker.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "formats/launcher_pack.hpp"
#include "formats/modrinth.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace vesko::downloader {

// "fabric" or "forge" for those loaders (ASCII case ignored), else none.
std::optional<std::string> skin_loader_key(std::string_view loader);

// Forge needs a "forgev2" build; every build suits Fabric.
bool skin_loader_jar_matches(std::string_view file_name, std::string_view key);

struct SkinLoaderFile {
  std::string url;
  std::string filename;
  bool operator==(const SkinLoaderFile&) const = default;
};

// The first version with a candidate (a plain ".jar" name that suits the
// key); within it a primary file first.
std::optional<SkinLoaderFile> pick_skin_loader_file(
    const std::vector<formats::ModrinthVersion>& versions, std::string_view key);

Status install_custom_skin_loader(EventSink& events, const net::HttpClient& client,
                                  const net::Endpoints& endpoints,
                                  const formats::LauncherPack& pack,
                                  const std::filesystem::path& instance);

}  // namespace vesko::downloader
