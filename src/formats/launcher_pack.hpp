// LauncherPack: one pack of the network's catalogue, and the instance's
// pack.json (the same record written with two-space indentation).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/record_engine.hpp"

namespace vesko::formats {

struct LauncherPack {
  std::string id;
  std::string name;
  std::string version;
  std::string minecraft_version;
  std::string loader;
  std::string loader_version;
  std::uint32_t mod_count = 0;
  std::uint64_t total_size_bytes = 0;
  std::string description;
  std::optional<std::string> icon_url;
  std::string archive_url;
  std::optional<std::string> archive_sha1;
  std::optional<std::string> archive_type;
  std::optional<std::string> forge_installer_url;
  std::optional<std::string> forge_installer_sha1;
  std::optional<std::string> forge_version_id;
  std::optional<std::string> asset_index_id;

  friend bool operator==(const LauncherPack&, const LauncherPack&) = default;
};

template <>
struct RecordDecl<LauncherPack> {
  static constexpr std::string_view name = "LauncherPack";
  static constexpr auto fields = std::make_tuple(
      required_field("id", &LauncherPack::id), required_field("name", &LauncherPack::name),
      required_field("version", &LauncherPack::version),
      required_field("minecraftVersion", &LauncherPack::minecraft_version),
      required_field("loader", &LauncherPack::loader),
      required_field("loaderVersion", &LauncherPack::loader_version),
      required_field("modCount", &LauncherPack::mod_count),
      required_field("totalSizeBytes", &LauncherPack::total_size_bytes),
      required_field("description", &LauncherPack::description),
      optional_field("iconUrl", &LauncherPack::icon_url),
      required_field("archiveUrl", &LauncherPack::archive_url),
      optional_field("archiveSha1", &LauncherPack::archive_sha1),
      optional_field("archiveType", &LauncherPack::archive_type),
      optional_field("forgeInstallerUrl", &LauncherPack::forge_installer_url),
      optional_field("forgeInstallerSha1", &LauncherPack::forge_installer_sha1),
      optional_field("forgeVersionId", &LauncherPack::forge_version_id),
      optional_field("assetIndexId", &LauncherPack::asset_index_id));
};

// Element reader (the `packs` list of PacksManifest).
LauncherPack read_launcher_pack(JsonReader& reader);
// Appends the compact object (all 17 keys, absent values as null).
void write_launcher_pack(std::string& out, const LauncherPack& pack);
// The pack.json text: two-space indentation, 19 lines, no final line feed.
std::string write_launcher_pack_pretty(const LauncherPack& pack);
// The reply of get_modpacks: a compact array of packs.
std::string write_launcher_packs(const std::vector<LauncherPack>& packs);

}  // namespace vesko::formats
