// Whole-file reads and writes of the launch, failing with the system's text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vesko::launcher {

Result<std::string> read_whole_file(const std::filesystem::path& path);
// Creates or replaces the file with `bytes`.
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes);
// Whether the file system reports metadata for the path (links followed).
bool metadata_readable(const std::filesystem::path& path);
// Creates the folder and its missing parents.
Status create_folders(const std::filesystem::path& dir);

}  // namespace vesko::launcher
