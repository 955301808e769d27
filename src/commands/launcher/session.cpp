/*
 * Runs the game's session work as tasks started through a TaskStarter: one pump per output pipe
 * turns its bytes into lossy UTF-8 lines for the log and the page, and the exit watcher waits on
 * the process, then logs, emits and reports play time. Each task's lambda captures copies or
 * shared pointers, never the caller's locals.
 */
#include "commands/launcher/session.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "commands/launcher/launch_log.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "formats/event_payloads.hpp"
#include "formats/json_value.hpp"
#include "net/http_client.hpp"

namespace vesko::launcher {

namespace fs = std::filesystem;

void pump_game_output(int fd, std::string_view prefix, EventSink& events, const fs::path& log) {
  platform::LineSplitter lines;
  const std::string line_prefix(prefix);
  // Each line is decoded once; the log gets a prefixed copy first, then the event takes the
  // unprefixed line by move, so this order must stay.
  auto deliver = [&](std::string_view raw) {
    std::string line = utf8::decode_lossy(raw);
    append_launch_log(log, line_prefix + line);
    events.emit(kGameLogEvent, formats::write_game_log({std::move(line)}));
  };
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; any other error ends the loop just as end of
    // stream (0) does, and finish then flushes a partial last line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), deliver);
  }
  lines.finish(deliver);
  ::close(fd);
}

Status start_detached_task(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error& e) {
    return fail(os_error_text(e.code()));
  }
  return {};
}

Status start_output_pumps(platform::ChildProcess& process, std::shared_ptr<EventSink> events,
                          const fs::path& log, const TaskStarter& start) {
  const std::pair<platform::OutputStream, std::string_view> streams[] = {
      {platform::OutputStream::standard_output, "[stdout] "},
      {platform::OutputStream::standard_error, "[stderr] "}};
  for (const auto& [stream, prefix] : streams) {
    int fd = process.take_output(stream);
    if (fd < 0) continue;
    // The lambda holds its own prefix string, log path and shared sink, since the streams array
    // and the caller's arguments are gone before the pump runs.
    Status started = start([fd, prefix = std::string(prefix), events, log] {
      pump_game_output(fd, prefix, *events, log);
    });
    if (!started) {
      ::close(fd);
      return started;
    }
  }
  return {};
}

std::uint32_t play_time_seconds(std::chrono::steady_clock::duration played) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(played).count();
  // For example, 0.4 s truncates to 0 and becomes 1; 100000 s becomes 86400.
  return static_cast<std::uint32_t>(std::clamp<decltype(seconds)>(seconds, 1, 86400));
}

void report_play_time(const std::vector<std::string>& site_bases, std::string_view token,
                      std::string_view client_session_id, std::uint32_t seconds,
                      const net::ClientSettings& settings) {
  auto client = net::HttpClient::build(settings);
  if (!client) return;
  formats::Value report = formats::Value::object();
  report.set("clientSessionId", client_session_id);
  report.set("durationSeconds", seconds);
  const std::string body = formats::write_compact(report);
  for (const std::string& base : site_bases) {
    auto request = net::Request::post(base + std::string(kPlayTimePath), body, "application/json");
    request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
    auto response = client->send(request);
    // Only a response with a 2xx head stops the loop; a transport failure or any other status
    // moves on to the next base.
    if (response && response->head.success()) return;
  }
}

void watch_game_exit(ExitWatch watch) {
  auto waited = watch.process->wait();
  if (watch.remove_at_exit) {
    std::error_code ec;
    fs::remove(*watch.remove_at_exit, ec);
  }
  const std::string text = exit_text(waited, watch.log);
  append_launch_log(watch.log, "[exit] " + text);
  watch.events->emit(kGameExitEvent, formats::write_game_exit(text));
  const auto seconds = play_time_seconds(std::chrono::steady_clock::now() - watch.started);
  report_play_time(watch.site_bases, watch.token, watch.client_session_id, seconds, watch.client);
}

Status start_exit_watcher(ExitWatch watch, const TaskStarter& start) {
  return start([watch = std::move(watch)]() mutable { watch_game_exit(std::move(watch)); });
}

}  // namespace vesko::launcher
