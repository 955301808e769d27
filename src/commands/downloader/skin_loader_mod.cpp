/*
 * Makes sure a CustomSkinLoader jar suited to the pack's loader sits in the instance's mods
 * folder. install_custom_skin_loader first deletes skin loader jars that do not match a forge
 * pack, then looks for a matching jar and stops if one is there. Otherwise it asks the Modrinth
 * API for the project's versions for the pack's game version and loader, chooses a file with
 * pick_skin_loader_file and downloads it into mods. Packs with neither fabric nor forge are left
 * untouched.
 */
#include "commands/downloader/skin_loader_mod.hpp"

#include "commands/downloader/download_file.hpp"
#include "commands/downloader/instance_files.hpp"
#include "commands/downloader/path_rules.hpp"
#include "core/ascii.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "net/http_errors.hpp"
#include "net/percent_encode.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSkinLoaderProject = "idMHQ4n2";

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool is_skin_loader_jar(std::string_view file_name) {
  const std::string lower = ascii::lower(file_name);
  // Case-insensitive: "CustomSkinLoader_ForgeV2-1.jar" matches, as would any name containing the
  // word and ending in .jar.
  return lower.find("customskinloader") != std::string::npos && ends_with(lower, ".jar");
}

// Calls `visit(entry path, file name)` for each entry of `mods`; stops when it
// answers true. Nothing there: no entries.
Result<bool> any_entry(
    const fs::path& mods,
    const std::function<Result<bool>(const fs::path&, std::string_view)>& visit) {
  std::error_code ec;
  // A missing mods folder counts as having no entries.
  if (!fs::exists(mods, ec)) return false;
  fs::directory_iterator it(mods, ec);
  if (ec) return fail(os_error_text(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // increment reports failures through ec, which is checked before each visit and once more
    // after the loop ends.
    if (ec) return fail(os_error_text(ec));
    const std::string name = it->path().filename().string();
    auto stop = visit(it->path(), name);
    if (!stop) return stop;
    if (*stop) return true;
  }
  if (ec) return fail(os_error_text(ec));
  return false;
}

}  // namespace

std::optional<std::string> skin_loader_key(std::string_view loader) {
  const std::string lower = ascii::lower(loader);
  // Returned lower-cased: "Forge" gives "forge"; any other loader gives none.
  if (lower == "fabric" || lower == "forge") return lower;
  return std::nullopt;
}

bool skin_loader_jar_matches(std::string_view file_name, std::string_view key) {
  // Only forge narrows the choice, to names containing forgev2 in any case; any other key, such as
  // fabric, accepts every skin loader jar.
  if (key == "forge") return ascii::lower(file_name).find("forgev2") != std::string::npos;
  return true;
}

std::optional<SkinLoaderFile> pick_skin_loader_file(
    const std::vector<formats::ModrinthVersion>& versions, std::string_view key) {
  // Versions are tried in the given order and the first with an acceptable file wins; within it
  // the first acceptable file is kept unless a later one is primary, so files a.jar then primary
  // b.jar give b.jar.
  for (const auto& version : versions) {
    const formats::ModrinthFile* chosen = nullptr;
    for (const auto& file : version.files) {
      // is_plain_name keeps the file name a single component when it is joined as mods/{filename}.
      if (!ends_with(file.filename, ".jar") || !is_plain_name(file.filename) ||
          !skin_loader_jar_matches(file.filename, key)) {
        continue;
      }
      if (!chosen || (file.primary && !chosen->primary)) chosen = &file;
    }
    if (chosen) return SkinLoaderFile{chosen->url, chosen->filename};
  }
  return std::nullopt;
}

Status install_custom_skin_loader(EventSink& events, const net::HttpClient& client,
                                  const net::Endpoints& endpoints,
                                  const formats::LauncherPack& pack, const fs::path& instance) {
  const auto key = skin_loader_key(pack.loader);
  if (!key) return {};
  const fs::path mods = instance / "mods";
  if (Status s = create_folders(mods); !s) return s;

  auto removed = any_entry(mods, [&](const fs::path& path, std::string_view name) -> Result<bool> {
    // Entries that are not valid UTF-8, are not skin loader jars, or match the key are kept, so
    // for fabric nothing is removed; the visitor answers false after a removal so every entry is
    // seen.
    if (utf8::decode_lossy(name) != name || !is_skin_loader_jar(name) ||
        skin_loader_jar_matches(name, *key)) {
      return false;
    }
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) {
      return fail("Could not remove incompatible CustomSkinLoader " +
                  utf8::decode_lossy(path.string()) + ": " + os_error_text(ec));
    }
    return false;
  });
  if (!removed) return std::move(removed).take_error();
  auto present = any_entry(mods, [&](const fs::path&, std::string_view name) -> Result<bool> {
    const std::string text = utf8::decode_lossy(name);
    return is_skin_loader_jar(text) && skin_loader_jar_matches(text, *key);
  });
  if (!present) return std::move(present).take_error();
  if (*present) return {};

  // Example: game version 1.20.1 and key fabric give
  // .../version?game_versions=[%221.20.1%22]&loaders=[%22fabric%22], %22 being an encoded double
  // quote; the key is always fabric or forge and needs no encoding.
  const std::string url = endpoints.modrinth_api_base + "/v2/project/" +
                          std::string(kSkinLoaderProject) + "/version?game_versions=[%22" +
                          net::percent_encode(pack.minecraft_version) + "%22]&loaders=[%22" + *key +
                          "%22]";
  auto response = client.send(net::Request::get(url));
  if (!response) return fail("Could not fetch CustomSkinLoader metadata: " + response.error());
  // The request itself can succeed while its body fails to read; that failure is reported as a
  // parse failure.
  if (!response->body) {
    return fail("Could not parse CustomSkinLoader metadata: " + response->body.error());
  }
  auto versions = formats::parse_modrinth_versions(*response->body);
  if (!versions) {
    return fail("Could not parse CustomSkinLoader metadata: " + std::string(net::kDecodeError));
  }
  const auto file = pick_skin_loader_file(*versions, *key);
  if (!file) return fail("CustomSkinLoader " + pack.loader + " build was not found.");
  return download_file(events, client, instance, {file->url, "mods/" + file->filename, {}});
}

}  // namespace vesko::downloader
