// Whole-file reads and writes of the launch, failing with the system's text.
// Files are written through a temporary and a rename (platform::replace_file),
// so a launch cut short leaves the file it was writing as it was before.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/file_write.hpp"

namespace vesko::launcher {

Result<std::string> read_whole_file(const std::filesystem::path& path);
// Whether the file system reports metadata for the path (links followed).
bool metadata_readable(const std::filesystem::path& path);
using platform::create_folders;
using platform::replace_file;

}  // namespace vesko::launcher
