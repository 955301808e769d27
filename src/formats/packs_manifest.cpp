/*
 * Parses the pack catalogue from raw bytes and writes an update check result as one compact
 * document.
 */
#include "formats/packs_manifest.hpp"

namespace vesko::formats {

Result<PacksManifest> parse_packs_manifest(std::string_view bytes) {
  return read_json<PacksManifest>(bytes, InputMode::bytes);
}

std::string serialize_update_check_result(const UpdateCheckResult& result) {
  return write_json(result);
}

}  // namespace vesko::formats
