// The game's asset store in an instance's "assets" folder: the asset index
// is fetched and stored on every install, and the objects missing from
// "objects" are fetched from the publisher's object store, 16 requests in
// flight at once on one thread, each checked against its hash. Progress is
// reported in bytes with rising "download-progress" events; objects that
// fail are reported on standard error and make the step fail at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"

namespace vesko::mojang {

inline constexpr std::size_t ASSET_DOWNLOAD_CONCURRENCY = 16;

struct AssetServices {
  net::Endpoints endpoints;
  net::ClientSettings client = net::install_client;
  std::size_t concurrency = ASSET_DOWNLOAD_CONCURRENCY;
};

struct MissingAssetObject {
  std::string name;
  std::string hash;
  std::uint64_t size = 0;
};

// Whether `hash` is 40 hexadecimal digits (the only names an object file gets).
bool is_asset_hash(std::string_view hash);

Status download_assets(EventSink& events, const AssetServices& services,
                       const std::filesystem::path& assets_dir, std::string_view index_id,
                       std::string_view index_url);

}  // namespace vesko::mojang
