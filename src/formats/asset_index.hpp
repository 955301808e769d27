// The game publisher's asset index: AssetIndex, a map from asset name to
// AssetObject (read only). The map keeps no order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

struct AssetObject {
  std::string hash;  // not checked: callers must not trust it as a path
  std::uint64_t size = 0;

  friend bool operator==(const AssetObject&, const AssetObject&) = default;
};

template <>
struct RecordDecl<AssetObject> {
  static constexpr std::string_view name = "AssetObject";
  static constexpr auto fields = std::make_tuple(required_field("hash", &AssetObject::hash),
                                                 required_field("size", &AssetObject::size));
};

using AssetObjects = std::unordered_map<std::string, AssetObject>;

struct AssetIndex {
  AssetObjects objects;
};

template <>
struct RecordDecl<AssetIndex> {
  static constexpr std::string_view name = "AssetIndex";
  static constexpr auto fields = std::make_tuple(required_field("objects", &AssetIndex::objects));
};

// The whole index body as received (strings must be UTF-8).
Result<AssetIndex> parse_asset_index(std::string_view bytes);
// Element readers.
AssetIndex read_asset_index(JsonReader& reader);
AssetObjects read_asset_objects(JsonReader& reader);
AssetObject read_asset_object(JsonReader& reader);

}  // namespace vesko::formats
