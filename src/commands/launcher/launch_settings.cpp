/*
 * Builds the production launch settings once, as a function-local static, from values the build
 * defines; every call returns that same object.
 */
#include "commands/launcher/launch_settings.hpp"

namespace vesko::launcher {

const LaunchSettings& LaunchSettings::production() {
  static const LaunchSettings settings{
      .network_domain = VESKO_NETWORK_DOMAIN,
      .game_server_address = VESKO_GAME_SERVER_ADDRESS,
      .publisher_api_root = VESKO_PUBLISHER_API_ROOT,
      .publisher_session_root = VESKO_PUBLISHER_SESSION_ROOT,
  };
  return settings;
}

}  // namespace vesko::launcher
