// The launch log "logs/vekso-launcher-minecraft.log" of an instance: a
// header written fresh at each launch, then one line per line of game output
// and the exit line. Only the player may read it (0600). Writing it is best
// effort: no failure here reaches the player or stops the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

namespace vesko::launcher {

// The property that carries the bridge nonce to the game.
inline constexpr std::string_view kNonceProperty = "-Dveskonetwork.ipcNonce=";
inline constexpr std::string_view kRedacted = "<redacted>";

std::filesystem::path launch_log_path(const std::filesystem::path& instance_dir);

// The argument list as the header shows it: the value after each
// "--accessToken" and the nonce property's value read "<redacted>".
std::vector<std::string> displayed_arguments(const std::vector<std::string>& args);

// The seven-line header block (ends with an empty line).
std::string launch_log_header(std::string_view java, const std::vector<std::string>& args,
                              std::size_t class_path_entries, std::size_t mod_entries);

// Replaces the log with the header; creates the logs folder.
void write_launch_log_header(const std::filesystem::path& log, std::string_view java,
                             const std::vector<std::string>& args, std::size_t class_path_entries,
                             std::size_t mod_entries);

// Appends `line` and a line feed in one write; opens and closes the file.
void append_launch_log(const std::filesystem::path& log, std::string_view line);

// "Minecraft closed. Log: {path}" for 0, else "Minecraft crashed or closed
// (exit code {code}). Log: {path}".
std::string crash_message(std::int32_t exit_code, const std::filesystem::path& log);

// The exit code the messages show: the process's own code, or 128 + the
// signal that ended it (as a shell reports it).
std::int32_t exit_code_of(const platform::ExitStatus& status);

// The exit text of a finished wait: crash_message, or "Minecraft process
// error: {e}. Log: {path}" when waiting failed.
std::string exit_text(const Result<platform::ExitStatus>& waited, const std::filesystem::path& log);

}  // namespace vesko::launcher
