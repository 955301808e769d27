// The Modrinth versions reply of the skin loader mod: a list of
// ModrinthVersion, each with its ModrinthFile entries (read only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

struct ModrinthFile {
  std::string url;
  std::string filename;
  bool primary = false;
};

template <>
struct RecordDecl<ModrinthFile> {
  static constexpr std::string_view name = "ModrinthFile";
  static constexpr auto fields =
      std::make_tuple(required_field("url", &ModrinthFile::url),
                      required_field("filename", &ModrinthFile::filename),
                      required_field("primary", &ModrinthFile::primary));
};

struct ModrinthVersion {
  std::vector<ModrinthFile> files;
};

template <>
struct RecordDecl<ModrinthVersion> {
  static constexpr std::string_view name = "ModrinthVersion";
  static constexpr auto fields = std::make_tuple(required_field("files", &ModrinthVersion::files));
};

// The whole reply body as received: a JSON array of versions.
Result<std::vector<ModrinthVersion>> parse_modrinth_versions(std::string_view bytes);
// Element readers.
ModrinthVersion read_modrinth_version(JsonReader& reader);
ModrinthFile read_modrinth_file(JsonReader& reader);

}  // namespace vesko::formats
