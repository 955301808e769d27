/*
 * Reads pack.json as raw bytes, with strings checked as UTF-8.
 */
#include "formats/installed_pack.hpp"

namespace vesko::formats {

Result<InstalledPack> read_installed_pack(std::string_view bytes) {
  return read_json<InstalledPack>(bytes, InputMode::bytes);
}

}  // namespace vesko::formats
