// The game's Java argument list for Fabric and Forge packs, as a function of
// its inputs (the random values and the separator are passed in).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/launcher/launch_settings.hpp"
#include "core/result.hpp"
#include "formats/installed_pack.hpp"

namespace vesko::launcher {

inline constexpr std::string_view kFabricMainClass =
    "net.fabricmc.loader.impl.launch.knot.KnotClient";
inline constexpr std::string_view kPortProperty = "-Dveskonetwork.ipcPort=";

// 4096 when absent, else clamped to 1024..32768.
std::uint32_t launch_memory_mb(std::optional<std::uint32_t> memory_mb);

bool is_loader(std::string_view loader, std::string_view name);  // ASCII case ignored

struct LaunchArgumentInputs {
  std::filesystem::path instance_dir;
  formats::InstalledPack pack;
  std::vector<std::string> class_path;
  std::vector<std::string> mods;
  std::string username;
  std::optional<std::uint32_t> memory_mb;
  std::uint16_t ipc_port = 0;
  std::string ipc_nonce;
  std::string access_token;
  // ";" on Windows, ":" for a Java on Linux.
  std::string separator;
};

// The whole list (without the program). Fails for a loader other than Fabric
// and Forge ("Loader {loader} is not supported.") and with the Forge
// profile's texts.
Result<std::vector<std::string>> build_launch_arguments(const LaunchArgumentInputs& in,
                                                        const LaunchSettings& settings);

}  // namespace vesko::launcher
