// The per-user folders the launcher writes to. On Windows these are the
// roaming application-data folder and the temporary folder; on Linux the XDG
// data folder ($XDG_DATA_HOME, else ~/.local/share) and $TMPDIR (else /tmp).
// Worked out on every call: nothing is cached.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "platform/environment.hpp"

namespace vesko::platform {

// The user's roaming application-data folder.
Result<std::filesystem::path> roaming_app_data_dir(const Environment& env);

// The folder for temporary files.
std::filesystem::path temp_dir(const Environment& env);

}  // namespace vesko::platform
