// The launcher's per-user data directory ("vekso-launcher" in the roaming
// application-data folder) and the folders below it. Worked out on every
// call and never created here: whoever writes below it creates what it needs.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "platform/environment.hpp"

namespace vesko::platform {

inline constexpr const char* kDataDirUnavailable = "Could not find system data directory";

// roaming app-data / "vekso-launcher"; fails with kDataDirUnavailable.
Result<std::filesystem::path> launcher_data_dir(const Environment& env);
// data dir / "runtimes" / "java-17".
Result<std::filesystem::path> java_runtime_dir(const Environment& env);
// data dir / "instances": the default pack install root.
Result<std::filesystem::path> default_instances_dir(const Environment& env);

}  // namespace vesko::platform
