// Finding an executable by name on the search path (PATH, read through the
// injectable environment).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/environment.hpp"

namespace vesko::platform {

// The first "<folder>/<name>" over PATH's folders, in order, that is a regular
// file (links followed) the user may execute. The path is returned as formed,
// links unresolved. Empty PATH entries are skipped: the working directory is
// never searched.
std::optional<std::filesystem::path> find_program_in_path(std::string_view name,
                                                          const Environment& env);

}  // namespace vesko::platform
