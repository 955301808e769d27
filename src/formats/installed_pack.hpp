// InstalledPack: the five keys of an instance's pack.json that the game
// launch reads back (read only; every other key of the file is skipped).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

struct InstalledPack {
  std::string minecraft_version;
  std::string loader;
  std::string loader_version;
  std::optional<std::string> forge_version_id;
  std::optional<std::string> asset_index_id;
};

template <>
struct RecordDecl<InstalledPack> {
  static constexpr std::string_view name = "InstalledPack";
  static constexpr auto fields =
      std::make_tuple(required_field("minecraftVersion", &InstalledPack::minecraft_version),
                      required_field("loader", &InstalledPack::loader),
                      required_field("loaderVersion", &InstalledPack::loader_version),
                      optional_field("forgeVersionId", &InstalledPack::forge_version_id),
                      optional_field("assetIndexId", &InstalledPack::asset_index_id));
};

// The whole content of pack.json (strings must be UTF-8).
Result<InstalledPack> read_installed_pack(std::string_view bytes);

}  // namespace vesko::formats
