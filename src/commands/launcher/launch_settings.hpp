// The fixed values of the game launch: the network's hosts and game server
// as the game is told about them, the game publisher's account roots for the
// skin loader, and the client settings of the launch's own requests. The
// production addresses are set when the program is built (CMakeLists.txt).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/launcher_version.hpp"
#include "net/client_settings.hpp"

namespace vesko::launcher {

struct LaunchSettings {
  // The network's bare domain ("veskonetwork.com"); its www host is "www." + it.
  std::string network_domain;
  // The IPv4 address of the network's game server.
  std::string game_server_address;
  // Roots of the game publisher's account API and session server (https, host, "/").
  std::string publisher_api_root;
  std::string publisher_session_root;

  std::string www_host() const { return "www." + network_domain; }
  // The three entries of the game's allowed-servers property.
  std::vector<std::string> allowed_servers() const {
    return {network_domain, www_host(), game_server_address};
  }

  static const LaunchSettings& production();
};

// How long the launch waits for the game to end before leaving it running.
inline constexpr std::chrono::seconds kEarlyExitWindow{2};

// The play-time report.
inline const net::ClientSettings playtime_client{
    .user_agent = "VeskoNetwork-Launcher/0.1.2",
    .connect_timeout = std::chrono::seconds(4),
    .total_timeout = std::chrono::seconds(10),
};

// The player's skin download.
inline const net::ClientSettings skin_client{
    .user_agent = "VeskoNetwork-Launcher/0.1.2",
    .connect_timeout = std::nullopt,
    .total_timeout = std::chrono::seconds(8),
};

// The game publisher's metadata, when a Forge launch lacks the game's profile.
inline const net::ClientSettings minecraft_profile_client{
    .user_agent = std::string(kLauncherUserAgent),
    .connect_timeout = std::nullopt,
    .total_timeout = std::chrono::seconds(20),
};

}  // namespace vesko::launcher
