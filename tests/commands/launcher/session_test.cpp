/*
 * Tests the launcher session helpers: pumping a child's output pipe into the launch log and into
 * game-log events, rounding play time, reporting play time to a list of site bases, and waiting
 * for the game to exit. pump_game_output reads until end of file and splits on line feeds,
 * dropping one carriage return before each line feed. It writes each line with its prefix to the
 * log, sends it as an event, and closes the read end at the end. watch_game_exit joins the rest:
 * it logs and emits the exit message, deletes the file named for removal, and reports play time.
 */
#include "commands/launcher/session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "commands/launcher/launch_log.hpp"
#include "commands/launcher/launch_settings.hpp"
#include "fakes/fake_site.hpp"
#include "formats/event_payloads.hpp"
#include "support/temp_dir.hpp"

namespace vesko::launcher {
namespace {

using fakes::FakeSitePair;
using fakes::Reply;
using fakes::SiteRoute;
using testing::TempDir;

// Flattens each recorded event to its name, a space and its JSON payload, so whole sequences
// compare as strings.
std::vector<std::string> messages(const RecordingEventSink& sink) {
  std::vector<std::string> out;
  for (const auto& e : sink.events()) out.push_back(e.name + " " + e.payload_json);
  return out;
}

TEST(PumpGameOutput, LinesToLogAndEventsWithInvalidBytesReplaced) {
  TempDir dir;
  const auto log = dir / "logs/game.log";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  RecordingEventSink sink;
  // The pump runs on its own thread because the writes below exceed the pipe buffer and would
  // block with no reader.
  std::thread pump([&] { pump_game_output(fds[0], "[stderr] ", sink, log); });
  // Covers CRLF, a CR before CRLF where one CR is kept, an empty line, two invalid bytes, and a
  // last line with no line feed.
  const std::string out = "a\r\nb\r\r\n\n\xff\xfe ok\nafter\nc";
  ASSERT_EQ(::write(fds[1], out.data(), out.size()), static_cast<ssize_t>(out.size()));
  // The pump keeps draining after the bad line: a megabyte more never blocks.
  const std::string big(64 * 1024 - 1, 'x');
  // Sixteen chunks, each a line feed plus 65535 x, add up to one MiB; each line feed ends the
  // previous line and starts another, giving sixteen more events.
  for (int i = 0; i < 16; ++i) {
    const std::string line = "\n" + big;
    ASSERT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  ::close(fds[1]);
  pump.join();
  auto got = messages(sink);
  // Six lines from the first write plus the sixteen big ones.
  ASSERT_EQ(got.size(), 6u + 16u);
  EXPECT_EQ(got[0], R"(minecraft-log {"message":"a"})");
  EXPECT_EQ(got[1], R"(minecraft-log {"message":"b\r"})");
  EXPECT_EQ(got[2], R"(minecraft-log {"message":""})");
  // Each of the two invalid bytes becomes the three-byte sequence EF BF BD.
  EXPECT_EQ(got[3], "minecraft-log {\"message\":\"\xEF\xBF\xBD\xEF\xBF\xBD ok\"}");
  EXPECT_EQ(got[4], R"(minecraft-log {"message":"after"})");
  EXPECT_EQ(got[5], R"(minecraft-log {"message":"c"})");
  const std::string text = testing::read_file(log);
  // Only the start is compared, because the big lines follow it in the file.
  EXPECT_TRUE(
      text.starts_with("[stderr] a\n[stderr] b\r\n[stderr] \n[stderr] \xEF\xBF\xBD\xEF\xBF\xBD ok\n"
                       "[stderr] after\n[stderr] c\n"));
  // The read end was closed.
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);
}

// A carriage return is dropped only when a line feed follows it; at the end of input it stays part
// of the last line.
TEST(PumpGameOutput, ALastLineWithoutALineFeedKeepsItsCarriageReturn) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> logged;
  } cases[] = {
      {"carriage return at the very end", "a\r\nlast\r", {"a", "last\r"}},
      {"a lone carriage return", "\r", {"\r"}},
      {"line feed at the end", "a\r\nlast\r\n", {"a", "last"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto log = dir / "game.log";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], c.output.data(), c.output.size()),
              static_cast<ssize_t>(c.output.size()));
    ::close(fds[1]);
    RecordingEventSink sink;
    // All input is already in the pipe and the write end is closed, so the pump can run on this
    // thread and returns at end of file.
    pump_game_output(fds[0], "[stdout] ", sink, log);
    std::string text;
    std::vector<std::string> events;
    for (const auto& line : c.logged) {
      text += "[stdout] " + line + "\n";
      // Expected events come from the same payload writer, so the escaping of a kept carriage
      // return matches.
      events.push_back("minecraft-log " + formats::write_game_log({line}));
    }
    EXPECT_EQ(testing::read_file(log), text) << c.name;
    EXPECT_EQ(messages(sink), events) << c.name;
  }
}

// Elapsed time is floored to whole seconds and clamped to the range 1 through 86400: 0 ms gives 1,
// 2999 ms gives 2, and 30 hours gives 86400.
TEST(PlayTime, WholeSecondsClamped) {
  using namespace std::chrono;
  EXPECT_EQ(play_time_seconds(milliseconds(0)), 1u);
  EXPECT_EQ(play_time_seconds(milliseconds(2999)), 2u);
  EXPECT_EQ(play_time_seconds(hours(30)), 86400u);
}

// One report scenario: the replies scripted on the first site, whether a refused port replaces the
// first base, and how many reports the second site should receive.
struct ReportCase {
  const char* name;
  std::vector<Reply> www;
  bool www_refused;
  std::size_t bare_requests;
};

// Bases are tried in order and reporting stops at the first success. A 500, a refused connection,
// or a reply slower than the total timeout moves on to the next base.
TEST(ReportPlayTime, FirstBaseThenTheSecond) {
  const ReportCase cases[] = {
      {"204 first: the second is never contacted", {Reply::empty(204)}, false, 0},
      {"500 first: one report on the second", {Reply::empty(500)}, false, 1},
      {"first unreachable: one report on the second", {}, true, 1},
      {"slow first (beyond the total limit): the second",
       {Reply::empty(200).with_delay(std::chrono::milliseconds(1500))},
       false,
       1},
  };
  for (const auto& c : cases) {
    FakeSitePair sites;
    fakes::RefusedPort refused;
    if (!c.www.empty()) sites.www.script(SiteRoute::playtime, c.www);
    sites.bare.script(SiteRoute::playtime, Reply::empty(200));
    const std::vector<std::string> bases = {c.www_refused ? refused.base() : sites.www.base(),
                                            sites.bare.base()};
    // The total timeout is cut to 500 ms, so the reply delayed by 1500 ms counts as too slow.
    net::ClientSettings quick = playtime_client;
    quick.total_timeout = std::chrono::milliseconds(500);
    // The arguments are the bases, the bearer token, the client session id and the duration in
    // seconds, all of which appear in the body and headers checked below.
    report_play_time(bases, "session-token", "0f8fad5b-d9cb-469f-a165-70867728950e", 42, quick);
    auto bare = sites.bare.requests(SiteRoute::playtime);
    ASSERT_EQ(bare.size(), c.bare_requests) << c.name;
    if (bare.empty()) continue;
    EXPECT_EQ(bare[0].body,
              R"({"clientSessionId":"0f8fad5b-d9cb-469f-a165-70867728950e","durationSeconds":42})");
    EXPECT_EQ(bare[0].header("authorization"), "Bearer session-token");
    EXPECT_EQ(bare[0].header("content-type"), "application/json");
    EXPECT_EQ(bare[0].header("user-agent"), "VeskoNetwork-Launcher/0.1.2");
  }
}

// The shell exits with code 3, which the exit message carries. The first site answers 500, so the
// second one gets the report.
TEST(WatchGameExit, ExitLineEventThenReport) {
  TempDir dir;
  FakeSitePair sites;
  sites.www.script(SiteRoute::playtime, Reply::empty(500));
  sites.bare.script(SiteRoute::playtime, Reply::empty(200));
  auto child = platform::ChildProcess::start({"/bin/sh", {"-c", "exit 3"}, {}, {}});
  ASSERT_TRUE(child.ok()) << child.error();
  auto sink = std::make_shared<RecordingEventSink>();
  const auto log = launch_log_path(dir.path());
  // This file is named in remove_at_exit, and the watch must delete it once the game has ended.
  testing::write_file(dir / "logs/bridge.args", "x");
  watch_game_exit(ExitWatch{
      .process = *child,
      .events = sink,
      .log = log,
      .started = std::chrono::steady_clock::now(),
      .token = "tok",
      .client_session_id = "id",
      .site_bases = sites.endpoints().site_bases,
      .client = playtime_client,
      .remove_at_exit = dir / "logs/bridge.args",
  });
  const std::string text = "Minecraft crashed or closed (exit code 3). Log: " + log.string();
  // The log held nothing before, so the exit line is its only content.
  EXPECT_EQ(testing::read_file(log), "[exit] " + text + "\n");
  ASSERT_EQ(sink->events().size(), 1u);
  EXPECT_EQ(sink->events()[0].name, "minecraft-exit");
  EXPECT_EQ(sink->events()[0].payload_json, "\"" + text + "\"");
  EXPECT_FALSE(std::filesystem::exists(dir / "logs/bridge.args"));
  EXPECT_EQ(sites.www.requests(SiteRoute::playtime).size(), 1u);
  ASSERT_EQ(sites.bare.requests(SiteRoute::playtime).size(), 1u);
  // The child ends well within a second, so the play time clamps up to 1.
  EXPECT_EQ(sites.bare.requests(SiteRoute::playtime)[0].body,
            R"({"clientSessionId":"id","durationSeconds":1})");
}

}  // namespace
}  // namespace vesko::launcher
