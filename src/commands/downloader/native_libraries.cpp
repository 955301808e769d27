/*
 * Fills the instance's natives folder. It is skipped when the folder has content and its marker
 * holds the install stamp. Otherwise it is cleared and refilled by downloading each native jar,
 * unpacking it and copying nested libraries to the top, and each jar is deleted afterwards. The
 * marker is written last, so an interrupted install is redone on the next run.
 */
#include "commands/downloader/native_libraries.hpp"

#include "commands/downloader/archive_extraction.hpp"
#include "commands/downloader/instance_files.hpp"
#include "commands/downloader/loader_install.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;

namespace {

// Whether the folder holds anything besides its marker.
bool has_content(const fs::path& natives) {
  std::error_code ec;
  fs::directory_iterator it(natives, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const std::string name = it->path().filename().string();
    // Names that are not valid UTF-8, and the marker itself, do not count as content.
    if (utf8::decode_lossy(name) == name && name != kNativesMarker) return true;
  }
  return false;
}

// Copies every native library found below the top of `natives` to its top,
// where the game's library path points.
Status lift_native_libraries(const fs::path& natives, const platform::NativesProfile& profile) {
  std::error_code ec;
  std::vector<fs::path> nested;
  for (fs::recursive_directory_iterator it(natives, ec), end; !ec && it != end; it.increment(ec)) {
    // Entries already at the top are skipped; only deeper regular files whose names
    // is_native_library_name accepts for this profile are collected.
    if (it.depth() == 0 || !it->is_regular_file(ec)) continue;
    if (platform::is_native_library_name(profile, it->path().filename().string())) {
      nested.push_back(it->path());
    }
  }
  if (ec) return fail(os_error_text(ec));
  // Copying waits until the walk is done, so the new top-level files are not visited during it; a
  // file of the same name at the top is overwritten.
  for (const fs::path& file : nested) {
    fs::copy_file(file, natives / file.filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(os_error_text(ec));
  }
  return {};
}

}  // namespace

Status install_native_libraries(EventSink& events, const net::HttpClient& client,
                                const fs::path& instance, const formats::LauncherPack& pack,
                                const std::vector<DownloadTarget>& native_targets,
                                const platform::NativesProfile& profile) {
  const fs::path natives = instance / "natives";
  const std::string stamp = install_stamp(pack);
  // A matching marker alone is not enough: an emptied folder is refilled even when the stamp
  // matches.
  if (has_content(natives) && marker_matches(natives / kNativesMarker, stamp)) return {};
  if (native_targets.empty()) {
    return fail("Minecraft native libraries were not found in Mojang metadata.");
  }
  if (Status s = remove_folder_tree(natives); !s) return s;
  if (Status s = create_folders(natives); !s) return s;
  for (const DownloadTarget& target : native_targets) {
    if (Status s = download_file(events, client, instance, target); !s) return s;
    const fs::path jar = instance / target.path;
    Status unpacked = extract_natives(jar, natives);
    // Lifting runs after every jar, so nested files from earlier jars are copied to the top again.
    if (unpacked) unpacked = lift_native_libraries(natives, profile);
    std::error_code ec;
    fs::remove(jar, ec);  // also after a failed unpacking: the next install fetches it again
    if (!unpacked) return unpacked;
  }
  return replace_file(natives / kNativesMarker, stamp);
}

}  // namespace vesko::downloader
