/*
 * LauncherPack entry points that hand reading and writing to the record engine, which follows the
 * field list declared in RecordDecl<LauncherPack>.
 */
#include "formats/launcher_pack.hpp"

namespace vesko::formats {

LauncherPack read_launcher_pack(JsonReader& reader) {
  return read_element<LauncherPack>(reader);
}

void write_launcher_pack(std::string& out, const LauncherPack& pack) {
  append_json(out, pack);
}

std::string write_launcher_pack_pretty(const LauncherPack& pack) {
  return write_json(pack, JsonWriter::Style::pretty);
}

std::string write_launcher_packs(const std::vector<LauncherPack>& packs) {
  return write_json(packs);
}

}  // namespace vesko::formats
