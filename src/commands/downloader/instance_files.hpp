// Small file operations of the pack install: marker files, whole-file
// writes and folder-tree removal. Failures are the system's own text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/file_write.hpp"

namespace vesko::downloader {

// The marker's text trimmed of Unicode white space; none when it cannot be
// read or is not UTF-8.
std::optional<std::string> read_marker(const std::filesystem::path& path);

// Whether the marker at `path` holds `expected` (after trimming).
bool marker_matches(const std::filesystem::path& path, std::string_view expected);

using platform::replace_file;

// Removes the folder at `path` with everything in it. Nothing there: done.
// A link there is removed itself, never what it points to. A plain file
// there is refused ("Not a directory"), not deleted.
Status remove_folder_tree(const std::filesystem::path& path);

using platform::create_folders;

}  // namespace vesko::downloader
