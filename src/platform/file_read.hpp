// Reading a whole file into memory with the system's own calls: failures come
// back as the system's text, never as a thrown stream error (a folder, or a
// read that fails part-way, is just such a failure).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace vesko::platform {

// The file's bytes, or nullopt when it does not exist.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path);

}  // namespace vesko::platform
