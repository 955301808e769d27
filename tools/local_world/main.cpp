// vesko-local-world: every outside service of the launcher on this machine's
// loopback (the test kit's LocalWorld), for a launcher built against it
// (cmake -C cmake/local-world.cmake). Prints its addresses and what it serves,
// then one line per request, until interrupted.
//
// usage: vesko-local-world [--first-port N] [--work-dir DIR] [--java-home DIR]
//                          [--asset-delay-ms N]   (each asset object waits N ms)
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/local_world.hpp"
#include "net/endpoints.hpp"

namespace {

namespace fs = std::filesystem;
using vesko::fakes::LocalWorld;

// The default first port comes from a build-time macro, and an empty java_home means no runtime is
// offered.
struct Arguments {
  int first_port = VESKO_LOCAL_WORLD_FIRST_PORT;
  fs::path work_dir;
  fs::path java_home;
  int asset_delay_ms = 0;
};

// The Java home behind `java` on the search path's usual place, if any.
fs::path system_java_home() {
  std::error_code ec;
  // The canonical path follows links to the real binary, and its grandparent is the Java home. For
  // example, /usr/lib/jvm/x/bin/java gives /usr/lib/jvm/x. On any error the result is empty, and
  // the banner then shows "(none)".
  const fs::path java = fs::canonical("/usr/bin/java", ec);
  if (ec) return {};
  return java.parent_path().parent_path();
}

bool parse(int argc, char** argv, Arguments& out) {
  // The default is set before the loop so that a later --java-home overrides it.
  out.java_home = system_java_home();
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    // Every option takes a value, so a trailing option without one fails the parse.
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (name == "--first-port") {
      // atoi returns 0 for text that is not a number, and the range check rejects it. An accepted
      // port must lie in 1..65533.
      out.first_port = std::atoi(value);
      if (out.first_port <= 0 || out.first_port > 65533) return false;
    } else if (name == "--work-dir") {
      out.work_dir = value;
    } else if (name == "--java-home") {
      out.java_home = value;
    } else if (name == "--asset-delay-ms") {
      // A non-numeric delay also reads as 0, which is accepted and means no delay.
      out.asset_delay_ms = std::atoi(value);
      if (out.asset_delay_ms < 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string clock_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The milliseconds within the current second come from the epoch count modulo 1000. For example,
  // 1234567 ms gives 567, printed as HH:MM:SS.567 in local time.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms));
  return text;
}

// The addresses of the launcher built beside this program that are not this
// world's: a launcher configured for other ports or paths would miss it.
std::vector<std::string> mismatches(const vesko::net::Endpoints& world) {
  // These are the addresses compiled into this build. .at(0) and .at(1) throw if fewer than two
  // site bases exist, and main's handler catches the throw because the banner is printed inside
  // its try.
  const vesko::net::Endpoints& built = vesko::net::Endpoints::production();
  const std::pair<std::string, std::string> pairs[] = {
      {built.site_bases.at(0), world.site_bases.at(0)},
      {built.site_bases.at(1), world.site_bases.at(1)},
      {built.version_metadata_base, world.version_metadata_base},
      {built.asset_object_store_base, world.asset_object_store_base},
      {built.java_vendor_api_base, world.java_vendor_api_base},
      {built.fabric_meta_base, world.fabric_meta_base},
      {built.fabric_maven_base, world.fabric_maven_base},
      {built.forge_maven_base, world.forge_maven_base},
      {built.modrinth_api_base, world.modrinth_api_base},
  };
  std::vector<std::string> out;
  for (const auto& [launcher, here] : pairs) {
    // Each differing pair gives one line, for example "A (the world serves B)". An empty result
    // means the launcher's endpoints all match the world's.
    if (launcher != here) out.push_back(launcher + " (the world serves " + here + ")");
  }
  return out;
}

void print_banner(const LocalWorld& world, const Arguments& args) {
  std::printf("vesko local world: every outside service of the launcher on loopback\n\n");
  for (const auto& service : world.services()) {
    std::printf("  %-15s %-40s %s\n", service.name.c_str(), service.base.c_str(),
                service.serves.c_str());
  }
  std::printf("\n  sign in as      %s (or %s), password %s\n",
              std::string(LocalWorld::kIdentity).c_str(), std::string(LocalWorld::kEmail).c_str(),
              std::string(LocalWorld::kPassword).c_str());
  std::printf("  packs           %s (Fabric %s), %s (Forge %s), game %s; the game plays %d s\n",
              std::string(LocalWorld::kFabricPackId).c_str(),
              std::string(LocalWorld::kFabricLoaderVersion).c_str(),
              std::string(LocalWorld::kForgePackId).c_str(),
              std::string(LocalWorld::kForgeLoaderVersion).c_str(),
              std::string(LocalWorld::kMinecraftVersion).c_str(), LocalWorld::kPlayMillis / 1000);
  // The temporary string from operator+ lives until the end of the full expression, so its c_str()
  // stays valid during the printf.
  std::printf("  Java runtime    %s\n",
              args.java_home.empty() ? "(none)"
                                     : (args.java_home.string() + ", packed on request").c_str());
  std::printf("  work folder     %s\n", args.work_dir.c_str());
  const auto other = mismatches(world.endpoints());
  if (other.empty()) {
    std::printf("  launcher        the vesko-launcher built beside this program uses this world\n");
  } else {
    std::printf(
        "  launcher        the vesko-launcher built beside this program does not use this "
        "world:\n");
    for (const auto& line : other) std::printf("                  %s\n", line.c_str());
  }
  std::printf("\nready; Ctrl+C stops the world\n");
  // The output is flushed so that the banner appears at once when stdout is a pipe or file.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!parse(argc, argv, args)) {
    // %*s with the program name's length pads the second usage line with spaces so that it lines
    // up under the first.
    std::fprintf(stderr,
                 "usage: %s [--first-port N] [--work-dir DIR] [--java-home DIR]\n"
                 "       %*s [--asset-delay-ms N]   (each asset object waits N ms)\n",
                 argv[0], static_cast<int>(std::string_view(argv[0]).size()), "");
    return 2;
  }
  // Stop signals are taken by sigwait below, never by a server thread.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  // The mask must be set before LocalWorld starts any threads, because new threads inherit the
  // blocking mask of the thread that creates them.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::error_code ec;
  // Only a folder this program chose itself is deleted on exit. A folder given with --work-dir is
  // left in place.
  const bool own_work_dir = args.work_dir.empty();
  if (own_work_dir) {
    // The process id keeps concurrent worlds from sharing a folder.
    args.work_dir = fs::temp_directory_path() / ("vesko-local-world-" + std::to_string(getpid()));
  }
  fs::create_directories(args.work_dir, ec);
  if (ec) {
    std::fprintf(stderr, "cannot create %s: %s\n", args.work_dir.c_str(), ec.message().c_str());
    return 1;
  }
  int code = 0;
  // Any exception from building the world or printing the banner ends the run with code 1. The
  // world is destroyed when the try block ends, before the cleanup below.
  try {
    LocalWorld world({.work_dir = args.work_dir,
                      .first_port = args.first_port,
                      .java_home = args.java_home,
                      .asset_delay = std::chrono::milliseconds(args.asset_delay_ms)});
    // The lock keeps each request line whole if callbacks overlap.
    std::mutex out;
    world.observe([&](std::string_view service, const vesko::fakes::RecordedRequest& r, int status,
                      std::size_t bytes) {
      std::lock_guard lock(out);
      std::printf("%s %-14s %s %s -> %d, %zu bytes", clock_text().c_str(),
                  std::string(service).c_str(), r.method.c_str(), r.target.c_str(), status, bytes);
      // The running play-time total is appended only to successful (2xx) playtime reports.
      if (r.path == "/api/launcher/playtime" && status / 100 == 2) {
        std::printf(" (play time in total: %llu s)",
                    static_cast<unsigned long long>(world.total_play_seconds()));
      }
      std::printf("\n");
      std::fflush(stdout);
    });
    print_banner(world, args);
    int signal = 0;
    // This blocks until SIGINT, SIGTERM or SIGHUP arrives, and the signal number itself is not
    // used.
    sigwait(&stop, &signal);
    std::printf("stopping the world (play time in total: %llu s)\n",
                static_cast<unsigned long long>(world.total_play_seconds()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the world could not start: %s\n", error.what());
    code = 1;
  }
  // The removal error is ignored, so a folder that cannot be removed does not change the exit
  // code.
  if (own_work_dir) fs::remove_all(args.work_dir, ec);
  return code;
}
