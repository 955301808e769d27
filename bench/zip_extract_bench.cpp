// Extraction speed against the system's own tools, on the same archives in
// the same rounds:
//
// 1. "large": a generated 200 MB zip of 2,000 Deflate entries of 100 KB,
//    extracted by extract_natives, by `bsdtar -xmf` and by `unzip -DD -qo`
//    (options below).
//    Target: our wall time at most 0.9 of the faster tool's in the round.
// 2. "small": 20,000 Deflate entries of 100 B to 8 KiB in 100 folders, the
//    same three sides. Target: at most 0.6 of the faster tool's.
// 3. "deflate64": the large case's files compressed by 7-Zip as Deflate64,
//    extracted by extract_natives and by `7z x`. Target: at most 0.5 of 7z's.
//
// Same work on every side: our extraction writes folders and file contents
// only (no time, no owner, no permission from the archive), so the tools are
// told not to restore times (`bsdtar -m`, `unzip -DD`) nor owners (bsdtar
// `--no-same-owner`, which run as root it would otherwise restore); bsdtar
// without -p applies the umask as we do, and the generated archives carry no
// Unix modes for unzip to restore. `7z x` has no such switch and still sets each file's time
// and mode: two calls per file, on the deflate64 case's 2,000 large files.
//
// Each round runs every side of a case once, the first side turning each
// round; the output folder is removed and the disk synced between runs,
// outside the timing. Wall time, and CPU time: ours is this process's, a
// tool's is its reaped child's. Needs bsdtar, unzip and 7z.
//
//   build-bench/zip_extract_bench [rounds=7] [case: large|small|deflate64]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "commands/downloader/archive_extraction.hpp"
#include "platform/process.hpp"
#include "round_times.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vesko::bench;

// Text-like data from a small vocabulary with some noise: it compresses about
// as well as the class files and configuration of a mod pack.
void generate(std::uint64_t seed, std::uint64_t offset, std::span<std::uint8_t> chunk) {
  static const char* const kWords[] = {"public", "static", "void",  "return", "config", "minecraft",
                                       "mod",    "render", "block", "entity", "=",      "true",
                                       "false",  "{",      "}",     "\n",     "item",   "0.25"};
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + (offset / 64) + 1;
  std::size_t i = 0;
  while (i < chunk.size()) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const char* word = kWords[state % 18];
    if ((state >> 20) % 9 == 0) {
      chunk[i++] = static_cast<std::uint8_t>(state >> 32);
      continue;
    }
    for (const char* c = word; *c != '\0' && i < chunk.size(); ++c) chunk[i++] = *c;
    if (i < chunk.size()) chunk[i++] = ' ';
  }
}

struct FileSpec {
  std::string name;
  std::uint64_t size;
};

std::vector<FileSpec> large_files() {
  std::vector<FileSpec> files;
  for (int e = 0; e < 2000; ++e) {
    char name[64];
    std::snprintf(name, sizeof name, "pack/dir%02d/file%04d.dat", e % 20, e);
    files.push_back({name, 100'000});
  }
  return files;
}

std::vector<FileSpec> small_files() {
  std::mt19937_64 random(19);
  std::uniform_int_distribution<std::uint64_t> size(100, 8192);
  std::vector<FileSpec> files;
  for (int e = 0; e < 20000; ++e) {
    char name[64];
    std::snprintf(name, sizeof name, "config/dir%03d/file%05d.cfg", e % 100, e);
    files.push_back({name, size(random)});
  }
  return files;
}

std::uint64_t total_size(const std::vector<FileSpec>& files) {
  std::uint64_t total = 0;
  for (const auto& f : files) total += f.size;
  return total;
}

void write_zip(const fs::path& zip, const std::vector<FileSpec>& files) {
  vesko::testing::ZipWriter writer(zip);
  for (std::size_t e = 0; e < files.size(); ++e) {
    writer.add_generated(
        files[e].name, files[e].size,
        [e](std::uint64_t offset, std::span<std::uint8_t> chunk) { generate(e, offset, chunk); },
        6);
  }
  writer.finish();
}

// The same files on disk, compressed by 7-Zip as Deflate64.
bool write_deflate64_zip(const fs::path& zip, const fs::path& scratch,
                         const std::vector<FileSpec>& files) {
  for (std::size_t e = 0; e < files.size(); ++e) {
    std::vector<std::uint8_t> data(files[e].size);
    generate(e, 0, data);
    vesko::testing::write_file(scratch / files[e].name,
                               {reinterpret_cast<const char*>(data.data()), data.size()});
  }
  auto made = vesko::platform::run_captured(
      {"/usr/bin/7z",
       {"a", "-bd", "-bso0", "-tzip", "-mm=Deflate64", "-mx=5", zip.string(), "pack"},
       std::nullopt,
       scratch},
      std::chrono::minutes(10));
  fs::remove_all(scratch);
  return made && made->exit.success();
}

// Files and bytes under `folder`, to check that a side did the whole work.
std::pair<std::size_t, std::uint64_t> contents(const fs::path& folder) {
  std::size_t count = 0;
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    bytes += entry.file_size();
  }
  return {count, bytes};
}

struct Extractor {
  Side side;
  // Extracts the archive into the folder; false on failure.
  std::function<bool(const fs::path&, const fs::path&)> extract;
  bool child = false;  // CPU time from the reaped child, else from this process
};

Extractor ours() {
  return {{"extract_natives", {}, {}},
          [](const fs::path& zip, const fs::path& out) {
            auto done = vesko::downloader::extract_natives(zip, out);
            if (!done) std::fprintf(stderr, "extract_natives: %s\n", done.error().c_str());
            return done.ok();
          },
          false};
}

Extractor tool(std::string name, std::string program, std::vector<std::string> before_zip,
               std::vector<std::string> after_zip) {
  return {{std::move(name), {}, {}},
          [program, before_zip, after_zip](const fs::path& zip, const fs::path& out) {
            std::vector<std::string> args = before_zip;
            args.push_back(zip.string());
            for (std::string a : after_zip) {
              if (auto at = a.find("OUT"); at != std::string::npos) a.replace(at, 3, out.string());
              args.push_back(a);
            }
            auto run = vesko::platform::run_captured({program, args, std::nullopt, std::nullopt},
                                                     std::chrono::minutes(10), 4096);
            if (!run || !run->exit.success())
              std::fprintf(stderr, "%s failed: %s\n", program.c_str(),
                           run ? run->standard_error.c_str() : run.error().c_str());
            return run && run->exit.success();
          },
          true};
}

// Runs every side `rounds` times, the first side turning each round, and
// prints the sides and the per-round ratio of ours (side 0) to the fastest
// of the others against `goal`.
bool compare(const char* title, const fs::path& zip, const fs::path& out,
             const std::vector<FileSpec>& files, std::vector<Extractor> sides, int rounds,
             double goal) {
  const std::pair<std::size_t, std::uint64_t> expected{files.size(), total_size(files)};
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> wall(sides.size());
    for (std::size_t i : turning_order(round, sides.size())) {
      Extractor& s = sides[i];
      fs::remove_all(out);
      fs::create_directories(out);
      ::sync();
      const int who = s.child ? RUSAGE_CHILDREN : RUSAGE_SELF;
      const double cpu = cpu_seconds(who);
      const auto start = Clock::now();
      const bool ok = s.extract(zip, out);
      wall[i] = seconds_since(start);
      s.side.add(wall[i], cpu_seconds(who) - cpu);
      if (!ok) return false;
      if (round == 0 && contents(out) != expected) {
        std::fprintf(stderr, "%s: %s left a different set of files\n", title, s.side.name.c_str());
        return false;
      }
    }
    double fastest_tool = wall[1];
    for (std::size_t i = 2; i < wall.size(); ++i) fastest_tool = std::min(fastest_tool, wall[i]);
    ratios.push_back(wall[0] / fastest_tool);
  }
  fs::remove_all(out);
  std::printf(
      "%s: %zu entries, %.0f MB, %lld bytes zipped, %d rounds (wall and CPU "
      "min / median / max)\n",
      title, files.size(), static_cast<double>(expected.second) / 1e6,
      static_cast<long long>(fs::file_size(zip)), rounds);
  for (const Extractor& s : sides) s.side.print(22);
  const bool met =
      print_ratio(std::string(title) + ", ours / faster tool of the round", ratios, goal);
  std::printf("\n");
  std::fflush(stdout);
  return met;
}

std::vector<Extractor> against_bsdtar_and_unzip() {
  return {
      ours(),
      tool("bsdtar -xmf", "/usr/bin/bsdtar", {"-x", "-m", "--no-same-owner", "-f"}, {"-C", "OUT"}),
      tool("unzip -DD -qo", "/usr/bin/unzip", {"-DD", "-q", "-o"}, {"-d", "OUT"})};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::string only = argc > 2 ? argv[2] : "";
  vesko::testing::TempDir dir;
  const fs::path out = dir / "out";
  bool met = true;

  if (only.empty() || only == "large") {
    const auto files = large_files();
    write_zip(dir / "large.zip", files);
    met &= compare("large", dir / "large.zip", out, files, against_bsdtar_and_unzip(), rounds, 0.9);
    fs::remove(dir / "large.zip");
  }
  if (only.empty() || only == "small") {
    const auto files = small_files();
    write_zip(dir / "small.zip", files);
    met &= compare("small", dir / "small.zip", out, files, against_bsdtar_and_unzip(), rounds, 0.6);
    fs::remove(dir / "small.zip");
  }
  if (only.empty() || only == "deflate64") {
    const auto files = large_files();
    if (!write_deflate64_zip(dir / "deflate64.zip", dir / "scratch", files)) {
      std::fprintf(stderr, "7z could not make the Deflate64 archive\n");
      return 1;
    }
    met &= compare("deflate64", dir / "deflate64.zip", out, files,
                   {ours(), tool("7z x", "/usr/bin/7z", {"x", "-y", "-bd", "-bso0"}, {"-oOUT"})},
                   rounds, 0.5);
  }
  std::printf("the machine is shared: compare sides within a round, not across runs\n");
  return met ? 0 : 2;
}
