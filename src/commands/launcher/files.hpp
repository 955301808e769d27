// Whole-file reads and writes of the launch, failing with the system's text.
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
using platform::write_whole_file;

}  // namespace vesko::launcher
