/*
 * Reads the asset index through the record engine, with the objects map read member by member into
 * one reused AssetObject.
 */
#include "formats/asset_index.hpp"

namespace vesko::formats {

void JsonKind<AssetObjects>::read(JsonReader& in, AssetObjects& value) {
  std::string name;
  AssetObject object;
  read_members(in, name, [&](const std::string& key) {
    read_record(in, object);  // sets both fields, or fails
    // A repeated name overwrites the earlier value and keeps its first place in iteration order.
    value.insert_or_assign(key, object);
  });
}

Result<AssetIndex> parse_asset_index(std::string_view bytes) {
  return read_json<AssetIndex>(bytes, InputMode::bytes);
}

AssetIndex read_asset_index(JsonReader& reader) {
  return read_element<AssetIndex>(reader);
}

AssetObjects read_asset_objects(JsonReader& reader) {
  return read_element<AssetObjects>(reader);
}

AssetObject read_asset_object(JsonReader& reader) {
  return read_element<AssetObject>(reader);
}

}  // namespace vesko::formats
