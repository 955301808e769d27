// The network's pack catalogue, the news and the update check: the commands
// `get_modpacks`, `check_updates` and `get_launcher_news`, and
// `fetch_packs_manifest`, which the pack install uses too. Nothing here
// writes to disk or keeps state between calls: every call builds its own
// client and asks the site again, the "www" base first, then the bare one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/launcher_version.hpp"
#include "core/result.hpp"
#include "formats/packs_manifest.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"
#include "platform/environment.hpp"

namespace vesko::downloader {

inline constexpr std::string_view kPacksManifestPath = "/launcher/packs/manifest.json";
inline constexpr std::string_view kLauncherNewsPath = "/api/launcher/news?take=4";
inline constexpr std::string_view CURRENT_LAUNCHER_VERSION = kLauncherVersion;

// What the commands use besides their arguments (tests shorten the time-outs).
struct CatalogueServices {
  net::Endpoints endpoints;
  net::ClientSettings client = net::catalogue_client;
};

Result<formats::PacksManifest> fetch_packs_manifest(const CatalogueServices& services);

// The catalogue's packs as a compact JSON array.
Result<std::string> get_modpacks(const CatalogueServices& services);

// The UpdateCheckResult JSON. `install_root` counts only when it holds a
// character other than white space, and is then used untrimmed.
Result<std::string> check_updates(const CatalogueServices& services,
                                  const platform::Environment& env,
                                  const std::optional<std::string>& install_root);

// The news items as a compact JSON array; `pack_id` as for install_root.
Result<std::string> get_launcher_news(const CatalogueServices& services,
                                      const std::optional<std::string>& pack_id);

}  // namespace vesko::downloader
