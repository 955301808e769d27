/*
 * Applies Windows-style lexical path rules to archive entries and download paths.
 * split_windows_path is the shared parser: it recognises a verbatim, device, UNC or drive prefix,
 * notes a root separator, and collects the remaining non-empty components. Each public check then
 * walks that result and either rebuilds a std::filesystem::path with join or answers none. The
 * plain-name checks and path_key work on the raw text instead.
 */
#include "commands/downloader/path_rules.hpp"

#include "core/ascii.hpp"
#include "core/utf8.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vesko::downloader {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool reads_as_drive(std::string_view component) {
  return component.size() >= 2 && is_ascii_letter(component[0]) && component[1] == ':';
}

// A path split by the Windows rules. "." is kept only as the first component,
// empty components are dropped.
struct WindowsPath {
  bool has_prefix = false;  // "C:", "\\server\share", "\\?\...", "\\.\..."
  bool has_root = false;    // a separator right after the prefix (or at the start)
  std::vector<std::string_view> components;
};

// Moves `pos` past one component (up to the next separator) and returns it.
std::string_view take_component(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < text.size() && !is_separator(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// The length of a plain UNC prefix "\\server\share" at the start of `text`,
// or 0 when the server or the share is missing or empty ("///x" or "\\server"
// only has a root).
std::size_t unc_prefix_length(std::string_view text) {
  // Example: "\\server\share\x" takes "server", steps over one separator, takes "share" and
  // returns 14, the offset of the separator before "x".
  std::size_t pos = 2;
  // "\\server" alone reaches the end here and gives 0, so it is read as a root followed by the
  // component "server".
  if (take_component(text, pos).empty() || pos == text.size()) return 0;
  ++pos;
  if (take_component(text, pos).empty()) return 0;
  return pos;
}

WindowsPath split_windows_path(std::string_view text) {
  WindowsPath path;
  std::size_t pos = 0;
  if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
    // Verbatim "\\?\...", device "\\.\name" or UNC "\\server\share".
    std::size_t after = 2;
    std::string_view first = take_component(text, after);
    // Example: "\\?\C:\x" consumes "?" and the kind "C:" as prefix, then the separator before x
    // sets has_root and x is the only component; "\\.\pipe\p" likewise keeps only "p".
    if (first == "?" || first == ".") {
      path.has_prefix = true;
      pos = after;
      if (pos < text.size()) ++pos;
      std::string_view kind = take_component(text, pos);
      if (first == "?" && kind == "UNC") {
        // For "\\?\UNC\server\share\x" the server and share after UNC also belong to the prefix,
        // leaving "x".
        for (int i = 0; i < 2 && pos < text.size(); ++i) {
          ++pos;
          take_component(text, pos);
        }
      }
    } else if (std::size_t length = unc_prefix_length(text); length > 0) {
      path.has_prefix = true;
      pos = length;
    }
  } else if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    // Only the drive letter and colon: "C:foo" has a prefix but no root, "C:\foo" has both.
    path.has_prefix = true;
    pos = 2;
  }
  if (pos < text.size() && is_separator(text[pos])) path.has_root = true;
  while (pos < text.size()) {
    if (is_separator(text[pos])) {
      ++pos;
      continue;
    }
    std::string_view component = take_component(text, pos);
    // "." survives only as the very first component of a bare relative path: "./a/./b" gives ".",
    // "a", "b", while "/./a" gives just "a".
    if (component == "." && !(path.components.empty() && !path.has_prefix && !path.has_root)) {
      continue;
    }
    path.components.push_back(component);
  }
  return path;
}

std::filesystem::path join(const std::vector<std::string_view>& components) {
  std::filesystem::path joined;
  // Components are joined with the host's preferred separator; an empty list gives an empty path.
  for (std::string_view component : components) joined /= std::string(component);
  return joined;
}

// The last component as a file name: none when there is none or it is "..".
std::optional<std::string_view> file_name_of(const WindowsPath& path) {
  if (path.components.empty()) return std::nullopt;
  std::string_view last = path.components.back();
  // "." also counts as no name, so a path ending in "." names no file.
  if (last == ".." || last == ".") return std::nullopt;
  return last;
}

// The extension of a file name: the text after its last dot, none for a name
// without a dot or with a leading dot only.
std::optional<std::string_view> extension_of(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  // ".jar" (dot at index 0) has no extension; "a.b.jar" gives "jar".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return file_name.substr(dot + 1);
}

}  // namespace

std::optional<std::filesystem::path> contained_entry_path(std::string_view entry_name) {
  // A NUL anywhere is refused before splitting.
  if (entry_name.find('\0') != std::string_view::npos) return std::nullopt;
  WindowsPath split = split_windows_path(entry_name);
  std::vector<std::string_view> kept;
  for (std::string_view component : split.components) {
    if (component == ".") continue;
    // ".." cancels the last kept component and fails when none is left: "a/../b" gives "b",
    // "a/../../b" gives none, "a/.." gives an empty path.
    if (component == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    // A component such as "C:x" is refused wherever it stands; a leading "C:" never gets here, as
    // it is the prefix.
    if (reads_as_drive(component)) return std::nullopt;
    kept.push_back(component);
  }
  return join(kept);
}

std::optional<std::filesystem::path> safe_relative_path(std::string_view text) {
  WindowsPath split = split_windows_path(text);
  // "./a" passes and keeps its leading "."; an empty text gives an empty path, not none.
  if (split.has_prefix || split.has_root) return std::nullopt;
  for (std::string_view component : split.components) {
    if (component == "..") return std::nullopt;
  }
  return join(split.components);
}

std::optional<std::filesystem::path> mod_jar_relative_path(const std::filesystem::path& path) {
  WindowsPath split = split_windows_path(path.native());
  // Guards front() below: with no prefix or root, an empty split is an empty path, which names
  // nothing.
  if (split.components.empty() && !split.has_prefix && !split.has_root) return std::nullopt;
  bool starts_normal = !split.has_prefix && !split.has_root;
  // Exact bytes: "mods/x/a.jar" becomes "x/a.jar", but "Mods/a.jar" is kept whole; "mods" alone
  // leaves nothing and fails below.
  if (starts_normal && split.components.front() == "mods") {
    split.components.erase(split.components.begin());
  }
  if (split.components.empty()) return std::nullopt;
  if (split.has_prefix || split.has_root || split.components.front() == "..") return std::nullopt;
  std::optional<std::string_view> name = file_name_of(split);
  if (!name) return std::nullopt;
  std::optional<std::string_view> extension = extension_of(*name);
  // The extension is compared case-sensitively, so "a.JAR" is refused.
  if (!extension || *extension != "jar") return std::nullopt;
  return join(split.components);
}

std::optional<std::filesystem::path> is_pack_managed_entry(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 7> kFolders = {
      "mods", "config", "defaultconfigs", "kubejs", "scripts", "resourcepacks", "shaderpacks"};
  static constexpr std::array<std::string_view, 2> kFiles = {"options.txt", "servers.dat"};
  WindowsPath split = split_windows_path(path.native());
  if (split.has_prefix || split.has_root || split.components.empty()) return std::nullopt;
  std::string_view first = split.components.front();
  if (first == "." || first == "..") return std::nullopt;
  std::string lower = ascii::lower(first);
  // Folders accept any depth, even the folder itself ("Config" gives "config"); the files count
  // only as the single top component, so "sub/options.txt" is refused.
  bool accepted = std::find(kFolders.begin(), kFolders.end(), lower) != kFolders.end() ||
                  (split.components.size() == 1 &&
                   std::find(kFiles.begin(), kFiles.end(), lower) != kFiles.end());
  if (!accepted) return std::nullopt;
  for (std::string_view component : split.components) {
    if (component == "..") return std::nullopt;
  }
  split.components.front() = lower;
  return join(split.components);
}

bool is_dll_file_name(const std::filesystem::path& path) {
  std::optional<std::string_view> name = file_name_of(split_windows_path(path.native()));
  // A name that changes under decode_lossy is not valid UTF-8 and is refused.
  if (!name || utf8::decode_lossy(*name) != *name) return false;
  std::string lower = ascii::lower(*name);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0;
}

Status check_library_path(std::string_view path) {
  std::string shown = "Library path \"" + utf8::decode_lossy(path) + "\"";
  // An empty text passes this check, since safe_relative_path gives an empty path for it, and then
  // fails the blank test below.
  if (path.find('\0') != std::string_view::npos || !safe_relative_path(path)) {
    return fail(shown + " leaves the libraries folder.");
  }
  const std::size_t last_separator = path.find_last_of("/\\");
  const std::string_view last =
      last_separator == std::string_view::npos ? path : path.substr(last_separator + 1);
  // Examples: "a/b/" and "a/." name no file; "  " is blank.
  if (utf8::trim_white_space(path).empty() || last.empty() || last == ".") {
    return fail(shown + " names no file.");
  }
  return {};
}

std::string path_key(std::string_view path) {
  std::string key = ascii::lower(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // The unsigned cast keeps bytes from 0x80 up out of the control range, so UTF-8 names pass.
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return false;
  }
  return true;
}

Status check_plain_name(std::string_view what, std::string_view name) {
  if (is_plain_name(name)) return {};
  std::string text(what);
  text.append(" \"").append(utf8::decode_lossy(name)).append("\" is not a plain file name.");
  return fail(std::move(text));
}

}  // namespace vesko::downloader
