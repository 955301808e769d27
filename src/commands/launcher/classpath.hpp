// The variable pieces of the game's command line, read from what the pack
// install left in an instance: the class path (from version profiles, or every
// jar of the instance), the mod list and, for Forge, the profile's main class
// and arguments. Plain functions on the file system and untyped JSON; nothing
// here writes to disk.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "formats/installed_pack.hpp"
#include "formats/json_value.hpp"
#include "platform/natives_profile.hpp"

namespace vesko::launcher {

// An ordered list of jar paths (as text) and the dedup keys of its entries.
struct ClassPath {
  std::vector<std::string> entries;
  std::set<std::string, std::less<>> seen;
};

// Appends the library jars of `profile` that the install takes on this
// machine (`mojang::library_jar_path`), found under game_dir/libraries.
// Fails for a library whose path names no file inside that folder, and for
// one that is missing.
Status build_launch_classpath(const formats::Value& profile, const std::filesystem::path& game_dir,
                              ClassPath& class_path);

// Appends `file` once (by its `downloader::path_key`); fails when it does not
// exist. A file whose key is already taken is passed over without a look at
// the disk.
Status push_classpath_entry(const std::filesystem::path& file, ClassPath& class_path);

// Every ".jar" below `folder` outside the top-level folders "mods", "assets",
// "natives" and "downloads" of `root`, depth first in listing order. Links
// are followed, and a folder they lead to again is not walked again: each
// jar is listed once.
Status collect_instance_jars(const std::filesystem::path& folder, const std::filesystem::path& root,
                             std::vector<std::string>& out);

// Every ".jar" below `folder`, once each, as above; a missing folder adds
// nothing.
Status collect_jar_files(const std::filesystem::path& folder, std::vector<std::string>& out);

// A version profile as an untyped value; `description` names the file in
// the failure texts ("Forge profile missing: ...", "... is invalid: ...").
Result<formats::Value> read_json_file(const std::filesystem::path& file,
                                      std::string_view description);

// game_dir/versions/{id}/{id}.json
std::filesystem::path version_file_path(const std::filesystem::path& game_dir,
                                        std::string_view version_id);

// The Forge version id: forgeVersionId, else "{mc}-forge-{loaderVersion}".
std::string forge_version_id(const formats::InstalledPack& pack);

struct ForgeLaunchProfile {
  std::string main_class;
  std::vector<std::string> jvm_args;
  std::vector<std::string> game_args;
  std::string version_id;
};

Result<ForgeLaunchProfile> apply_forge_profile(const std::filesystem::path& game_dir,
                                               const formats::InstalledPack& pack,
                                               std::string_view separator,
                                               std::string_view class_path_text);

// The strings of one "arguments" list: plain elements at any depth, object
// elements only when their rules allow on this machine (the arguments'
// reading of version_rules.hpp), then their "value".
std::vector<std::string> collect_argument_values(const formats::Value* list);
void collect_json_strings(const formats::Value& value, std::vector<std::string>& out);

std::string substitute_launch_placeholders(std::string argument,
                                           const std::filesystem::path& game_dir,
                                           std::string_view version_name,
                                           std::string_view separator,
                                           std::string_view class_path_text);

// A path as UTF-8 text (invalid bytes become U+FFFD).
std::string path_text(const std::filesystem::path& path);

}  // namespace vesko::launcher
