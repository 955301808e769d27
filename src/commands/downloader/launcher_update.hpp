// The launcher's self-update: the installer named in the catalogue is
// downloaded into a private folder inside the temporary folder (streamed,
// with "download-progress" events, checked against its SHA-1), a small
// Windows Script Host script is written beside it and started hidden, and
// half a second after the reply the launcher asks the shell to exit. The
// script waits, runs the installer silently and starts the installed
// launcher. Only the command table calls this.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "net/client_settings.hpp"
#include "platform/environment.hpp"

namespace vesko::downloader {

// The update folder's name in the shared temporary folder is this, "-" and
// the user's id: each user of a machine has a private folder of their own.
inline constexpr const char* kUpdateFolderName = "vesko-launcher-updates";
inline constexpr const char* kDefaultInstallerName = "vesko-launcher-update.exe";
inline constexpr const char* kUpdateScriptName = "vesko-launcher-update.vbs";
inline constexpr std::chrono::milliseconds kUpdateExitDelay{500};

// What the update reaches of the application.
struct UpdateApp {
  EventSink& events;
  // The temporary folder (TMPDIR) and the search path for the script host.
  const platform::Environment& env;
  // Asks the shell to end the application with the given exit code.
  std::function<void(int)> exit_app;
  net::ClientSettings client = net::launcher_update_client;
};

// The current user's private update folder in the temporary folder (TMPDIR).
std::filesystem::path update_folder(const platform::Environment& env);

// The installer's file name for `url`: its last path segment without the
// query, when that ends in ".exe" or ".msi" (ASCII case ignored) and holds no
// backslash, colon or control character; otherwise kDefaultInstallerName.
std::string installer_file_name(std::string_view url);

// The update script for the installer at `installer` (as text), byte for
// byte: 33 lines, each ended by a line feed.
std::string update_script_text(std::string_view installer);

// Downloads, checks and starts the update; the installer's path as text.
// `sha1` is compared trimmed of white space and in lower case; a blank one
// never matches, and only an absent one leaves the installer unchecked.
Result<std::string> download_launcher_update(const UpdateApp& app, std::string_view url,
                                             const std::optional<std::string>& sha1);

// Writes the script beside `installer`, starts the script host on it and
// schedules the exit.
Status start_silent_update(const UpdateApp& app, const std::filesystem::path& installer);

// Waits kUpdateExitDelay, then asks for exit code 0. The body of the exit thread.
void delayed_app_exit(const std::function<void(int)>& exit_app);

}  // namespace vesko::downloader
