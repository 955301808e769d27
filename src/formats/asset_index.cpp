#include "formats/asset_index.hpp"

namespace vesko::formats {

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
