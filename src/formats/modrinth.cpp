/*
 * Reads the Modrinth versions body in byte mode as one JSON array; the element readers decode one
 * version or one file at the reader's position.
 */
#include "formats/modrinth.hpp"

namespace vesko::formats {

Result<std::vector<ModrinthVersion>> parse_modrinth_versions(std::string_view bytes) {
  return read_json<std::vector<ModrinthVersion>>(bytes, InputMode::bytes);
}

ModrinthVersion read_modrinth_version(JsonReader& reader) {
  return read_element<ModrinthVersion>(reader);
}

ModrinthFile read_modrinth_file(JsonReader& reader) {
  return read_element<ModrinthFile>(reader);
}

}  // namespace vesko::formats
