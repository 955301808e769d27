// Game launch, two figures:
//  1. the time from the launch_game call to the first "minecraft-log" event
//     with the fake game under the local Java, beside the time from starting
//     the same Java with the same argument list directly to its first output
//     byte;
//  2. the output pump's lines per second for 100,000 lines written into a
//     pipe as fast as possible (log append and event per line), beside a bare
//     reader that only cuts the same bytes into lines.
// Each round runs both sides of a figure, the first side turning each round
// (Java's own start-up varies by about 20 %, so only sides of the same round
// are compared, over 21 rounds unless told: with 9, one run's median of the
// ratio moved between 1.05 and 1.11 on a quiet machine); min/median/max of wall time, of the CPU
// time of this process beside it, and of the per-round ratio. Target for the first figure:
// launch_game at most 1.1 of Java started directly. The pump has no target:
// its ratio shows what the log and the events cost over reading the lines.
//
//   build-bench/launch_bench [rounds=21] [lines=100000]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/launcher/launch_arguments.hpp"
#include "commands/launcher/launch_game.hpp"
#include "commands/launcher/session.hpp"
#include "formats/installed_pack.hpp"
#include "platform/process.hpp"
#include "round_times.hpp"
#include "support/temp_dir.hpp"

#ifndef VESKO_FAKE_GAME_JAR
int main() {
  std::puts("launch_bench needs the fake game, built only where a Java 17 JDK is found");
  return 0;
}
#else

namespace {

using namespace vesko::bench;
namespace fs = std::filesystem;
using vesko::testing::TempDir;
using vesko::testing::write_file;

// Records when the first "minecraft-log" event arrived.
class FirstEventSink final : public vesko::EventSink {
 public:
  void emit(std::string_view event, std::string) override {
    if (event != "minecraft-log") return;
    if (!seen_.exchange(true)) at_ = Clock::now();
  }
  std::optional<Clock::time_point> first() const {
    return seen_ ? std::optional(at_) : std::nullopt;
  }

 private:
  std::atomic<bool> seen_{false};
  Clock::time_point at_;
};

class CountingSink final : public vesko::EventSink {
 public:
  void emit(std::string_view, std::string) override { ++count; }
  std::atomic<std::size_t> count{0};
};

void make_instance(const fs::path& dir) {
  write_file(dir / "pack.json",
             R"({"minecraftVersion":"1.20.1","loader":"fabric","loaderVersion":"0.15.11"})");
  fs::create_directories(dir / "libraries/fake/game/1");
  fs::copy_file(VESKO_FAKE_GAME_JAR, dir / "libraries/fake/game/1/game-1.jar",
                fs::copy_options::overwrite_existing);
  write_file(dir / "mods/skin-loader.jar", "x");
  write_file(dir / "fake-game.properties", "exitCode=0\nliveMillis=0\n");
}

double launch_to_first_event(const fs::path& instance) {
  auto sink = std::make_shared<FirstEventSink>();
  vesko::launcher::LaunchContext context;
  context.ipc = {1, "0123456789abcdef0123456789abcdef"};
  context.events = sink;
  vesko::launcher::LaunchRequest request{"Steve",         "token",      instance.string(),
                                         "/usr/bin/java", std::nullopt, std::nullopt,
                                         std::nullopt};
  const auto start = Clock::now();
  (void)vesko::launcher::launch_game(request, context);  // the game ends at once: a failure
  while (!sink->first()) {
    if (Clock::now() - start > std::chrono::seconds(60)) {
      std::fputs("no minecraft-log event within 60 s\n", stderr);
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::chrono::duration<double>(*sink->first() - start).count();
}

// The argument list launch_game gives Java for the instance above (memory
// and collector options, class path, main class, game arguments), with the
// bridge's properties on the command line: the same work for Java on both
// sides, so that the figure is the launch's own cost.
std::vector<std::string> launch_arguments(const fs::path& instance) {
  vesko::launcher::LaunchArgumentInputs in;
  in.instance_dir = instance;
  in.pack = *vesko::formats::read_installed_pack(
      R"({"minecraftVersion":"1.20.1","loader":"fabric","loaderVersion":"0.15.11"})");
  in.class_path = {(instance / "libraries/fake/game/1/game-1.jar").string()};
  in.mods = {(instance / "mods/skin-loader.jar").string()};
  in.username = "Steve";
  in.ipc_port = 1;
  in.ipc_nonce = "0123456789abcdef0123456789abcdef";
  in.access_token = "token";
  in.separator = ":";
  auto args =
      vesko::launcher::build_launch_arguments(in, vesko::launcher::LaunchSettings::production());
  if (!args) {
    std::fprintf(stderr, "launch arguments: %s\n", args.error().c_str());
    std::exit(1);
  }
  return *args;
}

double java_to_first_byte(const fs::path& instance, const std::vector<std::string>& args) {
  vesko::platform::ProcessSpec process{"/usr/bin/java", args, std::nullopt, instance};
  const auto start = Clock::now();
  auto child = vesko::platform::ChildProcess::start(process);
  std::optional<Clock::time_point> first;
  (*child)->drain([&](vesko::platform::OutputStream, std::string_view) {
    if (!first) first = Clock::now();
  });
  (void)(*child)->wait();
  return std::chrono::duration<double>(*first - start).count();
}

std::string burst(std::size_t lines) {
  std::string out;
  for (std::size_t i = 0; i < lines; ++i)
    out += "[12:00:00] [Render thread/INFO]: line " + std::to_string(i) + "\n";
  return out;
}

// Writes `bytes` into a pipe from another thread; `read` drains the read end.
template <class Reader>
double pipe_run(const std::string& bytes, Reader read) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const auto start = Clock::now();
  std::thread writer([&] {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      ssize_t n = ::write(fds[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fds[1]);
  });
  read(fds[0]);
  writer.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
  const std::size_t lines = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;

  TempDir dir;
  make_instance(dir.path());
  const std::vector<std::string> direct_args = launch_arguments(dir.path());
  Side direct{"java started directly: first byte", {}, {}};
  Side launch{"launch_game: first minecraft-log", {}, {}};
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t side : turning_order(r, 2)) {
      const double c0 = cpu_seconds(RUSAGE_SELF);
      if (side == 0) {
        const double wall = java_to_first_byte(dir.path(), direct_args);
        direct.add(wall, cpu_seconds(RUSAGE_SELF) - c0);
      } else {
        const double wall = launch_to_first_event(dir.path());
        launch.add(wall, cpu_seconds(RUSAGE_SELF) - c0);
      }
    }
  }
  std::printf(
      "time to the first game output line, %d rounds, order turning "
      "(wall and CPU of this process, min / median / max)\n",
      rounds);
  direct.print();
  launch.print();
  const bool met = print_ratio("launch_game / java directly", round_ratios(launch, direct), 1.1);

  const std::string bytes = burst(lines);
  Side bare{"bare reader (lines only)", {}, {}};
  Side pump{"pump (log append + event per line)", {}, {}};
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t side : turning_order(r, 2)) {
      const double c0 = cpu_seconds(RUSAGE_SELF);
      if (side == 0) {
        const double wall = pipe_run(bytes, [&](int fd) {
          vesko::platform::LineSplitter splitter;
          std::size_t n = 0;
          char buffer[8192];
          ssize_t got;
          while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            splitter.feed({buffer, static_cast<std::size_t>(got)}, [&](std::string_view) { ++n; });
          }
          ::close(fd);
          if (n != lines) std::abort();
        });
        bare.add(wall, cpu_seconds(RUSAGE_SELF) - c0);
      } else {
        TempDir logs;
        CountingSink sink;
        const double wall = pipe_run(bytes, [&](int fd) {
          vesko::launcher::pump_game_output(fd, "[stdout] ", sink, logs / "game.log");
        });
        pump.add(wall, cpu_seconds(RUSAGE_SELF) - c0);
        if (sink.count != lines) std::abort();
      }
    }
  }
  std::printf("\n%zu lines through a pipe, %d rounds, order turning\n", lines, rounds);
  bare.print();
  pump.print();
  const auto ratios = vesko::bench::spread(round_ratios(pump, bare));
  std::printf(
      "pump / bare reader: per-round wall ratio min %.3f median %.3f max %.3f (no target)\n",
      ratios.min, ratios.median, ratios.max);
  std::printf("pump: %.0f lines/s (median); bare reader: %.0f lines/s\n",
              static_cast<double>(lines) / vesko::bench::spread(pump.wall).median,
              static_cast<double>(lines) / vesko::bench::spread(bare.wall).median);
  std::printf("the machine is shared: compare sides within a round, not across runs\n");
  return met ? 0 : 2;
}

#endif  // VESKO_FAKE_GAME_JAR
