// The player's skin for the skin loader mod that the pack install puts in
// the instance: the downloaded skin picture in the mod's local folder and the
// mod's configuration "CustomSkinLoader/CustomSkinLoader.json".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/launcher/launch_settings.hpp"
#include "core/result.hpp"
#include "net/client_settings.hpp"

namespace vesko::launcher {

// Keeps the ASCII letters, digits and "_" of the user name, in order.
std::string sanitize_nickname(std::string_view username);

// Downloads the skin at `skin_url` (as passed, untrimmed) into
// CustomSkinLoader/LocalSkin/skins/{nickname}.png. An absent or blank
// address does nothing.
Status save_local_skin(const std::filesystem::path& instance_dir, std::string_view username,
                       const std::optional<std::string>& skin_url,
                       const net::ClientSettings& client = skin_client);

// The configuration document's text: two-space indentation, keys in byte order.
std::string skin_loader_config_text(std::string_view skin_model, const LaunchSettings& settings);

// Writes CustomSkinLoader/CustomSkinLoader.json.
Status write_skin_loader_config(const std::filesystem::path& instance_dir,
                                std::string_view skin_model, const LaunchSettings& settings);

}  // namespace vesko::launcher
