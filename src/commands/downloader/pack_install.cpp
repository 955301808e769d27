/*
 * Drives a full pack install as a fixed sequence of steps. download_modpack finds the pack in the
 * catalogue and checks its names. It then resolves and creates the instance directory and writes
 * pack.json and the version file. Next, the client, the libraries and Fabric's libraries go
 * through a DownloadQueue that drops repeated paths. Forge, the pack archive, the skin loader mod,
 * the natives and the assets follow in that order, each taking the instance path, and the first
 * failure is returned at once.
 */
#include "commands/downloader/pack_install.hpp"

#include "commands/downloader/catalogue.hpp"
#include "commands/downloader/instance_files.hpp"
#include "commands/downloader/loader_install.hpp"
#include "commands/downloader/native_libraries.hpp"
#include "commands/downloader/pack_archive.hpp"
#include "commands/downloader/path_rules.hpp"
#include "commands/downloader/progress_events.hpp"
#include "commands/downloader/skin_loader_mod.hpp"
#include "commands/mojang/assets.hpp"
#include "commands/mojang/version_metadata.hpp"
#include "core/utf8.hpp"
#include "formats/launcher_pack.hpp"
#include "platform/launcher_dirs.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;
using formats::LauncherPack;

namespace {

// Any loader name other than fabric or forge, in any letter case, maps to other, which the install
// rejects.
enum class Loader { fabric, forge, other };

Loader loader_of(const LauncherPack& pack) {
  const auto key = skin_loader_key(pack.loader);
  if (!key) return Loader::other;
  return *key == "fabric" ? Loader::fabric : Loader::forge;
}

// Every pack value that becomes one name in a path, checked before the
// instance is touched.
Status check_pack_names(const LauncherPack& pack) {
  struct Name {
    const char* what;
    const std::optional<std::string>& value;
  };
  // Pack id and Minecraft version are plain strings, so they are copied into optionals to fit Name
  // and are always checked; forge_version_id and archive_sha1 are checked only when present.
  const std::optional<std::string> id = pack.id, mc = pack.minecraft_version,
                                   lv = pack.loader_version;
  const Name names[] = {{"Pack id", id},
                        {"Minecraft version", mc},
                        {"Loader version", lv},
                        {"Forge version id", pack.forge_version_id},
                        {"Archive SHA-1", pack.archive_sha1}};
  // Example: an id "a/b" fails with Pack id "a/b" is not a plain file name., since each value
  // becomes a single path component.
  for (const auto& name : names) {
    if (!name.value) continue;
    if (Status s = check_plain_name(name.what, *name.value); !s) return s;
  }
  return {};
}

Result<fs::path> instance_directory(const platform::Environment& env, std::string_view instance_id,
                                    const std::optional<std::string>& install_root) {
  auto data_dir = platform::launcher_data_dir(env);
  if (!data_dir) return std::move(data_dir).take_error();
  // A root that is empty or only white space counts as not given; the launcher data dir is
  // resolved first in either case, so its failure fails the call even with a root.
  const bool given = install_root && !utf8::trim_white_space(*install_root).empty();
  const fs::path root = given ? fs::path(*install_root) : *data_dir / "instances";
  // The instance id is appended unchanged; download_modpack checks it (as the matching pack id)
  // before anything is created.
  return root / std::string(instance_id);
}

Status write_version_file(const fs::path& instance, const mojang::VersionDownloads& version,
                          const std::string& version_id) {
  // Example: version "1.20.1" writes instance/versions/1.20.1/1.20.1.json.
  const fs::path folder = instance / "versions" / version_id;
  if (Status s = create_folders(folder); !s) return s;
  return replace_file(folder / (version_id + ".json"), formats::write_pretty(version.version_json));
}

}  // namespace

void DownloadQueue::queue_download(DownloadTarget target) {
  // insert reports false in .second for a key already seen, so the first spelling wins and
  // first-sighting order is kept; libraries\A.jar after libraries/a.jar is dropped.
  if (!seen_.insert(path_key(target.path)).second) return;
  targets_.push_back(std::move(target));
}

Result<std::string> download_modpack(EventSink& events, const InstallServices& services,
                                     const platform::Environment& env, std::string_view instance_id,
                                     const std::optional<std::string>& install_root,
                                     const std::optional<std::string>& java_path) {
  // Catalogue and pack.
  auto manifest = fetch_packs_manifest({services.endpoints, services.catalogue_client});
  if (!manifest) return std::move(manifest).take_error();
  const LauncherPack* found = nullptr;
  for (const auto& pack : manifest->packs) {
    // The first pack whose id equals instance_id byte for byte is used.
    if (pack.id == instance_id) {
      found = &pack;
      break;
    }
  }
  if (!found) return fail("Сборка не найдена в manifest.");
  // A copy, because asset_index_id is filled in below before pack.json is written.
  LauncherPack pack = *found;

  // Instance directory.
  auto instance_or = instance_directory(env, instance_id, install_root);
  if (!instance_or) return std::move(instance_or).take_error();
  const fs::path instance = std::move(*instance_or);
  // Checked after the path is resolved but before create_folders, so a bad name leaves nothing on
  // disk.
  if (Status s = check_pack_names(pack); !s) return std::move(s).take_error();
  if (Status s = create_folders(instance); !s) return std::move(s).take_error();

  auto client = net::HttpClient::build(services.install_client);
  if (!client) return std::move(client).take_error();
  DownloadQueue queue;
  // A first progress event of 0 of 1 goes out before any network work.
  emit_download_progress(events, 0, 1);

  // Game version metadata, pack.json and the version file.
  auto version_json = mojang::fetch_version_json(services.endpoints, services.install_client,
                                                 pack.minecraft_version);
  if (!version_json) return std::move(version_json).take_error();
  auto version = mojang::parse_version_downloads(std::move(*version_json), pack.minecraft_version,
                                                 services.natives);
  if (!version) return std::move(version).take_error();
  // pack.json records the asset index id taken from the version metadata.
  pack.asset_index_id = version->asset_index_id;
  if (Status s = replace_file(instance / "pack.json", formats::write_launcher_pack_pretty(pack));
      !s) {
    return std::move(s).take_error();
  }
  if (Status s = write_version_file(instance, *version, pack.minecraft_version); !s) {
    return std::move(s).take_error();
  }

  // Client, libraries and the loader's libraries.
  queue.queue_download(version->client_target);
  for (const auto& target : version->library_targets) queue.queue_download(target);
  const Loader loader = loader_of(pack);
  // An unsupported loader stops the install here, after pack.json and the version file are written
  // but before any download.
  if (loader == Loader::other) {
    return fail("Loader " + pack.loader + ", пока не поддерживается.");
  }
  if (loader == Loader::fabric) {
    auto fabric = install_fabric_loader(services.endpoints, services.fabric_profile_client, pack);
    if (!fabric) return std::move(fabric).take_error();
    // Fabric's targets are queued after the client and libraries, so a path named by both is
    // downloaded once.
    for (auto& target : *fabric) queue.queue_download(std::move(target));
  }
  for (const auto& target : queue.targets()) {
    if (Status s = download_file(events, *client, instance, target); !s) {
      return std::move(s).take_error();
    }
  }

  // Forge, the pack's archive, the skin loader mod, natives and assets.
  if (loader == Loader::forge) {
    // Forge runs only after every queued download has succeeded, using the shared client and the
    // optional java_path.
    if (Status s =
            install_forge_loader(events, *client, services.endpoints, pack, instance, java_path);
        !s) {
      return std::move(s).take_error();
    }
  }
  if (Status s = install_pack_archive(events, *client, pack, instance); !s) {
    return std::move(s).take_error();
  }
  if (Status s = install_custom_skin_loader(events, *client, services.endpoints, pack, instance);
      !s) {
    return std::move(s).take_error();
  }
  if (Status s = install_native_libraries(events, *client, instance, pack, version->native_targets,
                                          services.natives);
      !s) {
    return std::move(s).take_error();
  }
  const mojang::AssetServices assets{services.endpoints, services.install_client,
                                     services.asset_concurrency};
  if (Status s = mojang::download_assets(events, assets, instance / "assets",
                                         version->asset_index_id, version->asset_index_url);
      !s) {
    return std::move(s).take_error();
  }
  // Reached only when every step has succeeded.
  return utf8::decode_lossy(instance.string());
}

}  // namespace vesko::downloader
