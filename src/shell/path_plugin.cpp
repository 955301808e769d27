/*
 * Registers the path commands. Single-path commands go through on_path, which reads "path" and
 * calls a plain function. join and resolve take a "paths" list, checked item by item.
 * resolve_directory maps a base name onto GLib's user folders. Apart from resolve reading the
 * current folder, every command works on the text alone with std::filesystem lexical operations
 * and never looks at the disk.
 */
#include <glib.h>

#include <filesystem>

#include "core/os_error.hpp"
#include "shell/command_args.hpp"
#include "shell/plugin_table.hpp"

namespace vesko::shell {

using formats::Value;
namespace fs = std::filesystem;

namespace {

// fn is a plain function pointer, so only captureless lambdas fit. The command name is captured as
// a const char*, so it must be a string that lives as long as the table.
PluginHandler on_path(const char* command, Result<Value> (*fn)(const std::string&)) {
  return [command, fn](const Value& args) -> Result<Value> {
    ArgReader a(args, command);
    const std::string path = a.required_path("path");
    if (a.failed()) return a.error();
    return fn(path);
  };
}

// Fails on the first item that is not a string or that holds a NUL. An empty list is accepted and
// gives an empty vector.
Result<std::vector<std::string>> paths_of(const Value& args, const char* command) {
  const Value* paths = args.find("paths");
  const auto* list = paths != nullptr ? paths->get_if<Value::Array>() : nullptr;
  if (list == nullptr) {
    return fail(std::string("invalid args `paths` for command `") + command +
                "`: expected a list of strings");
  }
  std::vector<std::string> out;
  for (const auto& item : *list) {
    const auto* text = item.get_if<std::string>();
    if (text == nullptr) {
      return fail(std::string("invalid args `paths` for command `") + command +
                  "`: expected a list of strings");
    }
    if (text->find('\0') != std::string::npos) {
      return fail(std::string("invalid args `paths` for command `") + command +
                  "`: " + std::string(kNulInPath));
    }
    out.push_back(*text);
  }
  return out;
}

// The user's folders by name.
Result<fs::path> base_directory(const std::string& name) {
  // If GLib has no folder for one of these names, the loop falls through and none of the checks
  // below match it. For example, "desktop" with no desktop folder set ends as "unknown base
  // directory desktop".
  const std::pair<const char*, GUserDirectory> special[] = {
      {"desktop", G_USER_DIRECTORY_DESKTOP},   {"document", G_USER_DIRECTORY_DOCUMENTS},
      {"download", G_USER_DIRECTORY_DOWNLOAD}, {"audio", G_USER_DIRECTORY_MUSIC},
      {"picture", G_USER_DIRECTORY_PICTURES},  {"video", G_USER_DIRECTORY_VIDEOS}};
  for (const auto& [n, dir] : special) {
    if (name == n && g_get_user_special_dir(dir) != nullptr)
      return fs::path(g_get_user_special_dir(dir));
  }
  // The application's own subfolder, appended to the user data, cache and config folders below.
  const fs::path app = "com.quorrel.vesko-launcher";
  if (name == "home") return fs::path(g_get_home_dir());
  if (name == "temp") return fs::path(g_get_tmp_dir());
  // "data" and "localData" resolve to the same folder, as do "appData" and "appLocalData".
  if (name == "data" || name == "localData") return fs::path(g_get_user_data_dir());
  if (name == "cache") return fs::path(g_get_user_cache_dir());
  if (name == "config") return fs::path(g_get_user_config_dir());
  if (name == "appData" || name == "appLocalData") return fs::path(g_get_user_data_dir()) / app;
  if (name == "appCache") return fs::path(g_get_user_cache_dir()) / app;
  if (name == "appConfig") return fs::path(g_get_user_config_dir()) / app;
  return fail("unknown base directory " + name);
}

}  // namespace

void add_path_plugin(PluginTable& t) {
  t["plugin:path|basename"] = on_path("basename", [](const std::string& p) -> Result<Value> {
    // "/a/b.txt" gives "b.txt". "/a/" gives an empty string, because a trailing separator leaves
    // an empty filename.
    return Value(fs::path(p).filename().string());
  });
  t["plugin:path|dirname"] = on_path("dirname", [](const std::string& p) -> Result<Value> {
    // "/a/b.txt" gives "/a", and a bare "b.txt" gives an empty string.
    return Value(fs::path(p).parent_path().string());
  });
  t["plugin:path|extname"] = on_path("extname", [](const std::string& p) -> Result<Value> {
    const std::string ext = fs::path(p).extension().string();
    // The leading dot is dropped: "x.tar.gz" has the extension ".gz" and gives "gz", and "x" gives
    // an empty string.
    return Value(ext.empty() ? ext : ext.substr(1));
  });
  t["plugin:path|is_absolute"] = on_path("is_absolute", [](const std::string& p) -> Result<Value> {
    return Value(fs::path(p).is_absolute());
  });
  t["plugin:path|normalize"] = on_path("normalize", [](const std::string& p) -> Result<Value> {
    // "a/./b/../c" gives "a/c"; this is purely textual, so symbolic links are not followed.
    return Value(fs::path(p).lexically_normal().string());
  });
  t["plugin:path|join"] = [](const Value& args) -> Result<Value> {
    auto paths = paths_of(args, "join");
    if (!paths) return std::move(paths).take_error();
    fs::path out;
    // An absolute item replaces everything joined before it: ["a", "/b", "c"] gives "/b/c".
    for (const auto& p : *paths) out /= p;
    return Value(out.lexically_normal().string());
  };
  t["plugin:path|resolve"] = [](const Value& args) -> Result<Value> {
    auto paths = paths_of(args, "resolve");
    if (!paths) return std::move(paths).take_error();
    std::error_code error;
    // Starts from the current folder, so relative items resolve against it, while an absolute item
    // replaces it as in join.
    fs::path out = fs::current_path(error);
    if (error) return fail("could not resolve the current folder: " + os_error_text(error));
    for (const auto& p : *paths) out /= p;
    return Value(out.lexically_normal().string());
  };
  t["plugin:path|resolve_directory"] = [](const Value& args) -> Result<Value> {
    ArgReader a(args, "resolve_directory");
    const std::string directory = a.required_string("directory");
    const auto path = a.optional_path("path");
    if (a.failed()) return a.error();
    auto base = base_directory(directory);
    if (!base) return std::move(base).take_error();
    // The optional path is joined onto the base folder; without it the base folder itself is
    // returned.
    return Value((path ? *base / *path : *base).string());
  };
}

}  // namespace vesko::shell
