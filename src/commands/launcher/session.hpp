// The game's session tasks: two output pumps carry every line of the game's
// standard output and standard error into the launch log and to the page as
// "minecraft-log"; the exit watcher writes the exit line, sends
// "minecraft-exit" once and reports the play time to the network's site.
//
// The tasks run detached from the launch command and own everything they
// touch (the process, the event sink, copies of every text), so closing the
// window while the game runs pulls nothing out from under them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "net/client_settings.hpp"
#include "platform/process.hpp"

namespace vesko::launcher {

inline constexpr std::string_view kGameLogEvent = "minecraft-log";
inline constexpr std::string_view kGameExitEvent = "minecraft-exit";
inline constexpr std::string_view kPlayTimePath = "/api/launcher/playtime";

// Reads `fd` through an 8192-byte buffer until the stream ends, then closes
// it. Each line (LF, or CR LF, removed; a last line without LF included) is
// appended to the log after `prefix` and sent as "minecraft-log". Bytes that
// are not UTF-8 are replaced by U+FFFD; the pump never stops before the end
// of the stream, so the game never blocks on a full pipe.
void pump_game_output(int fd, std::string_view prefix, EventSink& events,
                      const std::filesystem::path& log);

// Starts a session task; fails (and never runs it) when it cannot be started.
using TaskStarter = std::function<Status(std::function<void()>)>;

// Runs `task` on a detached thread; fails with the system's text when no
// thread can be made.
Status start_detached_task(std::function<void()> task);

// Starts the two pumps on the process's pipes, one task each. When one
// cannot be started its pipe is closed and the failure returned; a pump
// already started reads on until its pipe closes.
Status start_output_pumps(platform::ChildProcess& process, std::shared_ptr<EventSink> events,
                          const std::filesystem::path& log, const TaskStarter& start);

// Whole seconds, 0 counted as 1 and at most 86400.
std::uint32_t play_time_seconds(std::chrono::steady_clock::duration played);

// POSTs {"clientSessionId","durationSeconds"} to each base's playtime route
// in turn with "Authorization: Bearer {token}", stopping at the first 2xx.
// Nothing is reported back.
void report_play_time(const std::vector<std::string>& site_bases, std::string_view token,
                      std::string_view client_session_id, std::uint32_t seconds,
                      const net::ClientSettings& client);

struct ExitWatch {
  std::shared_ptr<platform::ChildProcess> process;
  std::shared_ptr<EventSink> events;
  std::filesystem::path log;
  std::chrono::steady_clock::time_point started;
  std::string token;
  std::string client_session_id;
  std::vector<std::string> site_bases;
  net::ClientSettings client;
  // Removed once the game has ended (the file that handed the game its
  // bridge properties).
  std::optional<std::filesystem::path> remove_at_exit;
};

// Waits for the game, writes "[exit] {text}", sends "minecraft-exit" and
// reports the play time. Runs on the calling thread.
void watch_game_exit(ExitWatch watch);
// The same as a task of its own; on failure the watch is dropped unrun.
Status start_exit_watcher(ExitWatch watch, const TaskStarter& start);

}  // namespace vesko::launcher
