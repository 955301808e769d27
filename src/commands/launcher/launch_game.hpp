// launch_game: turns an installed instance into a running game. Reads
// pack.json, prepares the skin, removes mods known to break the game, builds
// the class path and arguments for the pack's loader, writes the launch log
// header, starts Java in the instance and watches the first two seconds. A
// game still running then is left to the session tasks (session.hpp); one
// that ended fails the command with its exit text.
//
// The bridge's port and nonce reach the game through a Java argument file
// (@file, 0600, removed when the game ends), never on the command line, which
// every user of the machine can read.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/launcher/launch_settings.hpp"
#include "commands/launcher/session.hpp"
#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "formats/json_value.hpp"
#include "ipc/auth_bridge.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"

namespace vesko::launcher {

struct LaunchRequest {
  std::string username;
  std::string token;
  std::string instance_dir;
  std::string java_path;
  std::optional<std::uint32_t> memory_mb;
  std::optional<std::string> skin_url;
  std::optional<std::string> skin_model;
};

// What the launch needs from the launcher, owned by value so the session
// tasks can keep it.
struct LaunchContext {
  ipc::IpcServerInfo ipc;
  std::shared_ptr<EventSink> events;
  net::Endpoints endpoints;
  LaunchSettings settings = LaunchSettings::production();
  net::ClientSettings skin_client = launcher::skin_client;
  net::ClientSettings profile_client = minecraft_profile_client;
  net::ClientSettings playtime_client = launcher::playtime_client;
  std::chrono::milliseconds early_exit_window = kEarlyExitWindow;
  // How the output pumps and the exit watcher are started (a detached thread
  // each). Should one fail, the game is stopped and the launch fails.
  TaskStarter start_task = start_detached_task;
};

Status launch_game(const LaunchRequest& request, const LaunchContext& context);

// Deletes the direct entries of instance/mods named "alltheleaks*.jar"
// (ASCII case ignored).
Status remove_incompatible_mods(const std::filesystem::path& instance_dir);

// "...\java.exe" becomes the "javaw.exe" beside it when that exists.
std::string resolve_javaw_path(const std::string& java_path);

// The game version's profile from versions/{mc}/{mc}.json, fetched from the
// publisher's manifest and saved there when missing.
Result<formats::Value> load_minecraft_profile(const std::filesystem::path& instance_dir,
                                              const std::string& minecraft_version,
                                              const net::Endpoints& endpoints,
                                              const net::ClientSettings& client);

}  // namespace vesko::launcher
