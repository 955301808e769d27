// The game publisher's asset index: AssetIndex, its objects a flat map from
// asset name to hash and size (AssetObjects, read only), in document order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/asset_objects.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

template <>
struct RecordDecl<AssetObject> {
  static constexpr std::string_view name = "AssetObject";
  static constexpr auto fields = std::make_tuple(required_field("hash", &AssetObject::hash),
                                                 required_field("size", &AssetObject::size));
};

// Read member by member into the flat map, through one reused AssetObject:
// nothing is allocated per object.
template <>
struct JsonKind<AssetObjects> {
  static void read(JsonReader& in, AssetObjects& value);
};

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
