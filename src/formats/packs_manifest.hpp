// PacksManifest: the network's pack catalogue (read only), and
// UpdateCheckResult: the reply of check_updates (written only).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "formats/launcher_pack.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

// Each of the three launcher fields comes out empty when it is missing or null, while a missing
// `packs` key fails the whole read.
struct PacksManifest {
  std::optional<std::string> launcher_version;
  std::optional<std::string> launcher_download_url;
  std::optional<std::string> launcher_download_sha1;
  std::vector<LauncherPack> packs;
};

template <>
struct RecordDecl<PacksManifest> {
  static constexpr std::string_view name = "PacksManifest";
  // This order is also the positional order of the array form, so reordering entries changes which
  // element fills which member; a key repeated in an object fails the read.
  static constexpr auto fields = std::make_tuple(
      optional_field("launcherVersion", &PacksManifest::launcher_version),
      optional_field("launcherDownloadUrl", &PacksManifest::launcher_download_url),
      optional_field("launcherDownloadSha1", &PacksManifest::launcher_download_sha1),
      required_field("packs", &PacksManifest::packs));
};

// Every field is written, and absent optionals are written as null, so the reply always carries
// all seven keys.
struct UpdateCheckResult {
  std::vector<LauncherPack> packs;
  std::vector<std::string> updated_pack_ids;
  std::vector<std::string> new_pack_ids;
  bool launcher_update_available = false;
  std::optional<std::string> latest_launcher_version;
  std::optional<std::string> launcher_download_url;
  std::optional<std::string> launcher_download_sha1;
};

template <>
struct RecordDecl<UpdateCheckResult> {
  static constexpr std::string_view name = "UpdateCheckResult";
  // A default result writes as
  // {"packs":[],"updatedPackIds":[],"newPackIds":[],"launcherUpdateAvailable":false,"latestLauncherVersion":null,"launcherDownloadUrl":null,"launcherDownloadSha1":null}.
  static constexpr auto fields = std::make_tuple(
      required_field("packs", &UpdateCheckResult::packs),
      required_field("updatedPackIds", &UpdateCheckResult::updated_pack_ids),
      required_field("newPackIds", &UpdateCheckResult::new_pack_ids),
      required_field("launcherUpdateAvailable", &UpdateCheckResult::launcher_update_available),
      optional_field("latestLauncherVersion", &UpdateCheckResult::latest_launcher_version),
      optional_field("launcherDownloadUrl", &UpdateCheckResult::launcher_download_url),
      optional_field("launcherDownloadSha1", &UpdateCheckResult::launcher_download_sha1));
};

// The whole manifest body as received (strings must be UTF-8).
Result<PacksManifest> parse_packs_manifest(std::string_view bytes);
// The compact reply of check_updates.
std::string serialize_update_check_result(const UpdateCheckResult& result);

}  // namespace vesko::formats
