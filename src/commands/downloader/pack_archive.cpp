/*
 * Installs the pack's own archive into an instance. install_pack_archive picks one of two
 * ArchivePlans by the archive type, and install_archive runs either plan the same way. It fetches
 * the archive, then skips the rest when the marker already holds the current marker value and mods
 * has a jar. Otherwise it clears, extracts, requires at least one jar in mods and writes the
 * marker last. The marker value is the archive SHA-1 or "{id}:{version}", so a changed pack makes
 * the marker stale and forces a fresh extraction.
 */
#include "commands/downloader/pack_archive.hpp"

#include <array>
#include <functional>

#include "commands/downloader/archive_extraction.hpp"
#include "commands/downloader/download_file.hpp"
#include "commands/downloader/instance_files.hpp"
#include "core/os_error.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;
using formats::LauncherPack;

namespace {

constexpr std::array<std::string_view, 7> kPackManagedDirs = {
    "mods", "config", "defaultconfigs", "kubejs", "scripts", "resourcepacks", "shaderpacks"};
constexpr std::array<std::string_view, 2> kPackManagedFiles = {"options.txt", "servers.dat"};

// Only `a` is lower-cased, so `b` must already be lower-case ASCII: "Instance" equals "instance",
// but nothing equals "Instance".
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

Result<std::uint64_t> jars_in_mods(const fs::path& instance) {
  return count_jar_files(instance / "mods");
}

// Fetches the archive. A cached archive under a name that does not change
// with the archive (mods.zip, instance.zip) is deleted first when the marker
// is stale, so a changed pack brings its new archive instead of the old one.
Status fetch_archive(EventSink& events, const net::HttpClient& client, const LauncherPack& pack,
                     const fs::path& instance, const fs::path& marker) {
  const std::string name = archive_file_name(pack);
  // Only an instance archive with a SHA-1 gets a name that changes with the archive
  // (downloads/instance-{sha1}.zip); mods.zip and instance.zip keep one name across pack versions.
  const bool name_follows_archive = is_instance_archive(pack) && pack.archive_sha1;
  if (!name_follows_archive && !marker_matches(marker, archive_marker_value(pack))) {
    std::error_code ec;
    // The error-code overload of std::filesystem::remove reports no error for a file that is not
    // there, so a first install passes here.
    fs::remove(instance / name, ec);
    if (ec) return fail(os_error_text(ec));
  }
  return download_file(events, client, instance, {pack.archive_url, name, pack.archive_sha1});
}

// How one kind of archive is installed: where its marker lies, what is
// cleared before extraction, how it is extracted, and the text when no jar
// came out of it.
struct ArchivePlan {
  fs::path marker;
  std::function<Status()> clear;
  std::function<Status(const fs::path& archive)> extract;
  std::string_view no_jars_text;
};

Status install_archive(EventSink& events, const net::HttpClient& client, const LauncherPack& pack,
                       const fs::path& instance, const ArchivePlan& plan) {
  const std::string value = archive_marker_value(pack);
  // The archive is fetched on every call, before the marker is consulted.
  if (Status s = fetch_archive(events, client, pack, instance, plan.marker); !s) return s;
  // Both checks are needed to skip: a matching marker with no jar in mods still leads to a fresh
  // clear and extraction.
  if (marker_matches(plan.marker, value)) {
    auto jars = jars_in_mods(instance);
    if (!jars) return std::move(jars).take_error();
    if (*jars >= 1) return {};
  }
  if (Status s = plan.clear(); !s) return s;
  if (Status s = plan.extract(instance / archive_file_name(pack)); !s) return s;
  auto jars = jars_in_mods(instance);
  if (!jars) return std::move(jars).take_error();
  if (*jars == 0) return fail(std::string(plan.no_jars_text));
  // The marker is written only after an extraction that produced jars, so an install stopped
  // earlier finds a stale or missing marker and extracts again.
  return replace_file(plan.marker, value);
}

// Deletes the pack-managed folders and files of a whole-instance archive.
Status clear_pack_managed(const fs::path& instance) {
  for (std::string_view dir : kPackManagedDirs) {
    if (Status s = remove_folder_tree(instance / dir); !s) return s;
  }
  // A managed file that is absent is passed over without error, as with the folders above.
  for (std::string_view file : kPackManagedFiles) {
    std::error_code ec;
    fs::remove(instance / file, ec);
    if (ec) return fail(os_error_text(ec));
  }
  return {};
}

}  // namespace

std::string archive_marker_value(const LauncherPack& pack) {
  // Example: no SHA-1, id "aurora" and version "2.1" give "aurora:2.1".
  if (pack.archive_sha1) return *pack.archive_sha1;
  return pack.id + ":" + pack.version;
}

bool is_instance_archive(const LauncherPack& pack) {
  return pack.archive_type && iequals_ascii(*pack.archive_type, "instance");
}

std::string archive_file_name(const LauncherPack& pack) {
  if (!is_instance_archive(pack)) return "downloads/mods.zip";
  if (pack.archive_sha1) return "downloads/instance-" + *pack.archive_sha1 + ".zip";
  return "downloads/instance.zip";
}

Status install_pack_archive(EventSink& events, const net::HttpClient& client,
                            const LauncherPack& pack, const fs::path& instance) {
  const fs::path mods = instance / "mods";
  if (is_instance_archive(pack)) {
    // The lambdas capture instance and mods by reference; install_archive calls them before it
    // returns, so the references stay valid.
    return install_archive(
        events, client, pack, instance,
        {instance / kInstanceMarker, [&] { return clear_pack_managed(instance); },
         [&](const fs::path& archive) { return extract_modpack_archive(archive, instance); },
         "Pack archive was downloaded, but no .jar files were extracted from it."});
  }
  // A mods archive replaces only the mods folder: it is deleted and recreated empty, then
  // extract_mod_jars writes into it.
  return install_archive(
      events, client, pack, instance,
      {mods / kModsMarker,
       [&]() -> Status {
         if (Status s = remove_folder_tree(mods); !s) return s;
         return create_folders(mods);
       },
       [&](const fs::path& archive) { return extract_mod_jars(archive, mods); },
       "Mods archive was downloaded, but no .jar files were extracted from it."});
}

}  // namespace vesko::downloader
