// Game launch, two figures:
//  1. the time from the launch_game call to the first "minecraft-log" event
//     with the fake game under the local Java, beside the time from starting
//     the same Java and jar directly to its first output byte;
//  2. the output pump's lines per second for 100,000 lines written into a
//     pipe as fast as possible (log append and event per line), beside a bare
//     reader that only cuts the same bytes into lines.
// Rounds alternate the two sides; min/median/max of wall time, CPU time of
// this process beside it.
//
//   build-bench/launch_bench [rounds=5] [lines=100000]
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

#include "commands/launcher/launch_game.hpp"
#include "commands/launcher/session.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

#ifndef VESKO_FAKE_GAME_JAR
int main() {
  std::puts("launch_bench needs the fake game, built only where a Java 17 JDK is found");
  return 0;
}
#else

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using vesko::testing::TempDir;
using vesko::testing::write_file;

double cpu_seconds() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
  void print(const char* name, const char* unit, double scale) const {
    auto w = wall;
    auto c = cpu;
    std::sort(w.begin(), w.end());
    std::sort(c.begin(), c.end());
    std::printf("%-34s wall min %9.1f median %9.1f max %9.1f %s | cpu median %7.1f ms\n", name,
                w.front() * scale, w[w.size() / 2] * scale, w.back() * scale, unit,
                c[c.size() / 2] * 1e3);
  }
};

// Records when the first event arrived.
class FirstEventSink final : public vesko::EventSink {
 public:
  void emit(std::string_view, std::string) override {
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
  while (!sink->first()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::chrono::duration<double>(*sink->first() - start).count();
}

double java_to_first_byte(const fs::path& instance) {
  vesko::platform::ProcessSpec process{
      "/usr/bin/java",
      {"-cp", (instance / "libraries/fake/game/1/game-1.jar").string(), "vesko.fakegame.FakeGame"},
      std::nullopt,
      instance};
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
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::size_t lines = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;

  TempDir dir;
  make_instance(dir.path());
  Series launch, direct;
  for (int r = 0; r < rounds; ++r) {
    double c0 = cpu_seconds();
    direct.wall.push_back(java_to_first_byte(dir.path()));
    direct.cpu.push_back(cpu_seconds() - c0);
    c0 = cpu_seconds();
    launch.wall.push_back(launch_to_first_event(dir.path()));
    launch.cpu.push_back(cpu_seconds() - c0);
  }
  std::printf("time to the first game output line, %d rounds\n", rounds);
  direct.print("java started directly: first byte", "ms", 1e3);
  launch.print("launch_game: first minecraft-log", "ms", 1e3);

  const std::string bytes = burst(lines);
  Series pump, bare;
  for (int r = 0; r < rounds; ++r) {
    double c0 = cpu_seconds();
    bare.wall.push_back(pipe_run(bytes, [&](int fd) {
      vesko::platform::LineSplitter splitter;
      std::size_t n = 0;
      char buffer[8192];
      ssize_t got;
      while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        splitter.feed({buffer, static_cast<std::size_t>(got)}, [&](std::string_view) { ++n; });
      }
      ::close(fd);
      if (n != lines) std::abort();
    }));
    bare.cpu.push_back(cpu_seconds() - c0);
    c0 = cpu_seconds();
    TempDir logs;
    CountingSink sink;
    pump.wall.push_back(pipe_run(bytes, [&](int fd) {
      vesko::launcher::pump_game_output(fd, "[stdout] ", sink, logs / "game.log");
    }));
    pump.cpu.push_back(cpu_seconds() - c0);
    if (sink.count != lines) std::abort();
  }
  std::printf("%zu lines through a pipe, %d rounds (lines per second = lines / wall)\n", lines,
              rounds);
  bare.print("bare reader (lines only)", "ms", 1e3);
  pump.print("pump (log append + event per line)", "ms", 1e3);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("pump: %.0f lines/s (median); bare reader: %.0f lines/s\n",
              static_cast<double>(lines) / median(pump.wall),
              static_cast<double>(lines) / median(bare.wall));
  return 0;
}

#endif  // VESKO_FAKE_GAME_JAR
