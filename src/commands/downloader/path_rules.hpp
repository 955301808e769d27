// The lexical path rules of archive extraction and of downloads into an
// instance: which stored names may be written, and where. Names are read by
// the Windows path rules (both "/" and "\" separate, drive and UNC prefixes),
// whatever the host, so an archive behaves the same everywhere. Nothing here
// touches the file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vesko::downloader {

// The location of an archive entry relative to the target folder, or none
// when the name would leave it (a NUL, a ".." above the top, a component
// reading as a drive). A leading prefix or separator is dropped. May be empty.
std::optional<std::filesystem::path> contained_entry_path(std::string_view entry_name);

// `text` as a path when every component is a normal name or "."; none when it
// has a drive or UNC prefix, a root or a ".." anywhere.
std::optional<std::filesystem::path> safe_relative_path(std::string_view text);

// The location of a mods-archive entry inside the mods folder: one leading
// "mods" component (exact bytes) is dropped, and the rest must name a file
// whose extension is exactly "jar".
std::optional<std::filesystem::path> mod_jar_relative_path(const std::filesystem::path& path);

// Where a whole-instance archive's entry `path` goes when the pack manages
// it: below one of the pack's folders, or one of its top-level files (first
// component compared after ASCII lower-casing, and then written as the
// managed name itself, so "Mods/a.jar" goes to "mods/a.jar"); otherwise none.
std::optional<std::filesystem::path> is_pack_managed_entry(const std::filesystem::path& path);

// Whether the file name is valid UTF-8 and ends with ".dll", ASCII case
// ignored.
bool is_dll_file_name(const std::filesystem::path& path);

// Ok when a library's `path` (relative to the instance's "libraries" folder,
// as a version document or a Maven name gives it) names a file inside that
// folder. Otherwise `Library path "{path}" leaves the libraries folder.` (a
// NUL, a root, a drive or a ".."), or `Library path "{path}" names no file.`
// (blank, or ending in a separator or ".").
Status check_library_path(std::string_view path);

// The text under which `path` is taken once: every "\" read as "/" and the
// ASCII letters lowered, so two spellings of one file on Windows (letter
// case, separators) give one key.
std::string path_key(std::string_view path);

// Whether `name` from outside can be one file or folder name on every
// system: not empty, not "." or "..", no "/", "\", ":" and no control
// character (NUL included).
bool is_plain_name(std::string_view name);

// Ok for a plain name; otherwise the failure `{what} "{name}" is not a plain
// file name.` (`what` starts with a capital: "Pack id").
Status check_plain_name(std::string_view what, std::string_view name);

}  // namespace vesko::downloader
