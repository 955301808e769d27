/*
 * Builds the Java class path and the launch arguments for an instance. Library entries of a
 * version profile become jar paths under game_dir/libraries; each is checked to exist and
 * deduplicated through a path key, and ClassPath's seen set and entries list grow together. Folder
 * walks gather further .jar files and skip reserved top folders when a root is given. For Forge,
 * the installed version's JSON profile supplies the main class and the jvm and game argument
 * lists. Their rule-checked string values have ${...} placeholders replaced with paths, the
 * separator, the version name and the class path text.
 */
#include "commands/launcher/classpath.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "commands/downloader/path_rules.hpp"
#include "commands/launcher/files.hpp"
#include "commands/mojang/version_rules.hpp"
#include "core/launcher_version.hpp"
#include "core/utf8.hpp"
#include "platform/folder_walk.hpp"

namespace vesko::launcher {

namespace fs = std::filesystem;
using formats::Value;

namespace {

// Each search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again and the loop ends: "aa" with "a" → "aa" gives "aaaa".
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Only the first component below root counts: root/mods/x is reserved, root/config/mods is not,
// and a folder that cannot be related to root (empty result) is never reserved.
bool is_reserved_top_folder(const fs::path& dir, const fs::path& root) {
  static constexpr std::string_view kReserved[] = {"mods", "assets", "natives", "downloads"};
  const fs::path rel = dir.lexically_relative(root);
  if (rel.empty()) return false;
  const std::string first = rel.begin()->string();
  return std::find(std::begin(kReserved), std::end(kReserved), first) != std::end(kReserved);
}

// Depth first in listing order, each folder once however many links lead to
// it (so a jar is listed once); `root` set: skip its reserved top folders.
Status walk_from(const fs::path& folder, const fs::path* root, std::vector<std::string>& out) {
  platform::FolderVisit visit;
  // Refusing entry to a reserved folder skips its whole subtree; with no root every folder is
  // entered.
  visit.enter = [&](const fs::path& dir) { return !(root && is_reserved_top_folder(dir, *root)); };
  visit.on_file = [&](const fs::path& path) {
    // The extension must match exactly, so a ".JAR" file is not taken.
    if (path.extension() == ".jar") out.push_back(path_text(path));
  };
  return platform::walk_folder_tree(folder, visit);
}

}  // namespace

std::string path_text(const fs::path& path) {
  return utf8::decode_lossy(path.native());
}

Status build_launch_classpath(const Value& profile, const fs::path& game_dir,
                              ClassPath& class_path) {
  // A profile without a "libraries" array adds nothing and succeeds.
  const Value* libraries = profile.find("libraries");
  const auto* list = libraries ? libraries->get_if<Value::Array>() : nullptr;
  if (!list) return {};
  for (const Value& library : *list) {
    auto rel = mojang::library_jar_path(library, platform::kHostRuleOsName);
    if (!rel) continue;
    // A path that check_library_path refuses fails the whole build instead of being skipped.
    if (Status inside = downloader::check_library_path(*rel); !inside) return inside;
    // The download reads "\" as a separator on every system; so does the file
    // named here (on Windows the text stays as it was).
    std::replace(rel->begin(), rel->end(), '\\', static_cast<char>(fs::path::preferred_separator));
    // The first missing library stops the build, so the error names one file.
    if (Status s = push_classpath_entry(game_dir / "libraries" / *rel, class_path); !s) return s;
  }
  return {};
}

Status push_classpath_entry(const fs::path& file, ClassPath& class_path) {
  const std::string text = path_text(file);
  // A second spelling of a file already taken is the same file where the
  // install fetched it, whether or not this file system tells them apart.
  std::string key = downloader::path_key(text);
  // A key already seen counts as the same file and is skipped before the existence check; the
  // first spelling is the one kept.
  if (class_path.seen.contains(key)) return {};
  if (!metadata_readable(file)) {
    return fail("Runtime library missing: " + text + ". Reinstall the modpack from the launcher.");
  }
  class_path.seen.insert(std::move(key));
  class_path.entries.push_back(text);
  return {};
}

Status collect_instance_jars(const fs::path& folder, const fs::path& root,
                             std::vector<std::string>& out) {
  return walk_from(folder, &root, out);
}

Status collect_jar_files(const fs::path& folder, std::vector<std::string>& out) {
  // A missing or unreadable folder gives no jars and no error, whereas collect_instance_jars
  // leaves that case to the walk.
  if (!metadata_readable(folder)) return {};
  return walk_from(folder, nullptr, out);
}

Result<Value> read_json_file(const fs::path& file, std::string_view description) {
  const std::string desc(description);
  auto read = read_whole_file(file);
  if (!read) return fail(desc + " missing: " + read.error());
  const std::string& bytes = *read;
  // Invalid UTF-8 is detected by whether lossy decoding changes the bytes; the message keeps the
  // "missing" wording of a read failure.
  if (utf8::decode_lossy(bytes) != bytes) {
    return fail(desc + " missing: stream did not contain valid UTF-8");
  }
  auto value = formats::parse_value(bytes, formats::InputMode::text);
  if (!value) return fail(desc + " is invalid: " + value.error());
  return value;
}

fs::path version_file_path(const fs::path& game_dir, std::string_view version_id) {
  const std::string id(version_id);
  return game_dir / "versions" / id / (id + ".json");
}

std::string forge_version_id(const formats::InstalledPack& pack) {
  // An explicit id in the installed pack wins; otherwise "1.20.1" and "47.2.0" give
  // "1.20.1-forge-47.2.0".
  if (pack.forge_version_id) return *pack.forge_version_id;
  return pack.minecraft_version + "-forge-" + pack.loader_version;
}

Result<ForgeLaunchProfile> apply_forge_profile(const fs::path& game_dir,
                                               const formats::InstalledPack& pack,
                                               std::string_view separator,
                                               std::string_view class_path_text) {
  ForgeLaunchProfile out;
  out.version_id = forge_version_id(pack);
  auto profile = read_json_file(version_file_path(game_dir, out.version_id), "Forge profile");
  if (!profile) return std::move(profile).take_error();
  const std::string* main_class = profile->find_string("mainClass");
  if (!main_class) return fail("Forge profile does not contain mainClass.");
  out.main_class = *main_class;
  const Value* arguments = profile->find("arguments");
  // Both lists are read from the one "arguments" object; a profile without it gives empty jvm and
  // game lists.
  auto substituted = [&](std::string_view list_name) {
    std::vector<std::string> values =
        collect_argument_values(arguments ? arguments->find(list_name) : nullptr);
    for (auto& v : values) {
      v = substitute_launch_placeholders(std::move(v), game_dir, out.version_id, separator,
                                         class_path_text);
    }
    return values;
  };
  out.jvm_args = substituted("jvm");
  out.game_args = substituted("game");
  return out;
}

std::vector<std::string> collect_argument_values(const Value* list) {
  std::vector<std::string> out;
  const auto* items = list ? list->get_if<Value::Array>() : nullptr;
  if (!items) return out;
  for (const Value& item : *items) {
    // Strings, and arrays of them, are taken as they are; an object counts only when its rules
    // allow this host, and then only its "value" is used.
    if (!item.get_if<Value::Object>()) {
      collect_json_strings(item, out);
    } else if (mojang::argument_rules_allow(item, platform::kHostRuleOsName)) {
      if (const Value* value = item.find("value")) collect_json_strings(*value, out);
    }
  }
  return out;
}

// Nested arrays are flattened in order; numbers, booleans, null and objects are dropped.
void collect_json_strings(const Value& value, std::vector<std::string>& out) {
  if (const auto* text = value.get_if<std::string>()) {
    out.push_back(*text);
  } else if (const auto* items = value.get_if<Value::Array>()) {
    for (const Value& item : *items) collect_json_strings(item, out);
  }
}

std::string substitute_launch_placeholders(std::string argument, const fs::path& game_dir,
                                           std::string_view version_name,
                                           std::string_view separator,
                                           std::string_view class_path_text) {
  // Each placeholder is replaced in turn over the whole text, so text inserted for an earlier one
  // (a path or the class path) is searched again by the later replacements.
  replace_all(argument, "${library_directory}", path_text(game_dir / "libraries"));
  replace_all(argument, "${natives_directory}", path_text(game_dir / "natives"));
  replace_all(argument, "${classpath_separator}", separator);
  replace_all(argument, "${version_name}", version_name);
  replace_all(argument, "${classpath}", class_path_text);
  replace_all(argument, "${launcher_name}", "VeskoNetwork");
  replace_all(argument, "${launcher_version}", kLauncherVersion);
  return argument;
}

}  // namespace vesko::launcher
