// Reading a game asset index, on generated indexes of 1, 10 and 50 MB shaped
// like the game publisher's: compact, short names
// ("minecraft/sounds/ambient/cave/cave13.ogg"), keys in no order, about 8,700
// objects per MB. Four readers of the same bytes:
//
//   asset reader      parse_asset_index into AssetIndex (what the install uses)
//   nlohmann record   nlohmann-json's DOM, then the same AssetIndex filled from it
//   parse_value       our untyped reader (formats/json_value)
//   nlohmann DOM      nlohmann-json's untyped DOM only
//
// nlohmann-json is a reference point only (a benchmark dependency, not used
// by the launcher). Two cases per size:
//
//   in this process   each round reads the text with every reader, the first
//                     reader turning each round; a reader's round is one
//                     untimed read, then the mean of enough timed reads to
//                     last about 0.2 s, at least three (the untimed read takes
//                     the allocator over from the reader before)
//   fresh process     as the install reads an index: once, in a process that
//                     read nothing before (this program started again with
//                     --read-once for each read, the file read into memory
//                     first), every reader once per round, the first turning
//
// Printed per size and case: min/median/max of the time per read
// and of the CPU time, the cost per byte (it should stay flat across the
// sizes), the fresh pages touched per read (memory the C library gave back
// and takes again: on a virtual machine a page fault can cost more than
// reading the page's worth of input), and the per-round ratios. Target: the
// asset reader at least twice as fast as nlohmann record (ratio <= 0.5).
// parse_value beside the nlohmann DOM has no target; it is shown so its cost
// is known.
//
//   build-bench/json_reader_bench [rounds=7] [sizes in MB, e.g. 1 10 50]
//
// To see the readers without the allocator giving memory back between reads:
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=1073741824
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/asset_index.hpp"
#include "formats/json_value.hpp"
#include "platform/file_read.hpp"
#include "platform/process.hpp"
#include "round_times.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace vesko::bench;

struct AssetIndexText {
  std::string text;
  std::size_t objects = 0;
};

// Objects are added until the text holds `megabytes` million bytes; the
// names are then shuffled, as a real index lists them in no useful order.
AssetIndexText make_asset_index_text(std::size_t megabytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  static const char* const kFolders[] = {"minecraft/sounds/ambient/cave/cave",
                                         "minecraft/sounds/mob/zombie/step",
                                         "minecraft/sounds/block/stone/hit",
                                         "minecraft/sounds/music/game/calm",
                                         "minecraft/sounds/random/successful_hit",
                                         "minecraft/lang/language_",
                                         "minecraft/sounds/block/grass/break",
                                         "minecraft/sounds/mob/villager/idle",
                                         "minecraft/textures/entity/pig/pig",
                                         "minecraft/icons/icon_128x128_",
                                         "minecraft/sounds/block/wood/step",
                                         "minecraft/sounds/ambient/underwater/additions/bubbles",
                                         "minecraft/sounds/entity/boat/paddle_",
                                         "realms/textures/gui/realms/slot_"};
  static const char* const kExtensions[] = {".ogg", ".ogg", ".ogg", ".json", ".png"};
  std::mt19937_64 random(0x9E3779B97F4A7C15u);
  std::vector<std::string> members;
  std::size_t length = std::string_view(R"({"objects":{}})").size();
  for (std::size_t k = 0; length < megabytes * 1000000; ++k) {
    std::string hash;
    for (int d = 0; d < 40; ++d) hash += kHex[random() & 0xF];
    std::string member = "\"";
    member += kFolders[random() % std::size(kFolders)];
    member += std::to_string(k);
    member += kExtensions[random() % std::size(kExtensions)];
    member += R"(":{"hash":")" + hash + R"(","size":)" + std::to_string(random() % 2000000) + "}";
    length += member.size() + 1;
    members.push_back(std::move(member));
  }
  std::shuffle(members.begin(), members.end(), random);
  AssetIndexText out;
  out.objects = members.size();
  out.text = R"({"objects":{)";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out.text += ',';
    out.text += members[i];
  }
  out.text += "}}";
  return out;
}

long page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

struct Reader {
  Side side;
  std::function<bool(const AssetIndexText&)> read;  // false when the read failed
  long faults = 0;
  long reads = 0;
};

std::vector<Reader> readers() {
  std::vector<Reader> all;
  all.push_back({{"asset reader", {}, {}}, [](const AssetIndexText& in) {
                   auto index = vesko::formats::parse_asset_index(in.text);
                   return index.ok() && index->objects.size() == in.objects;
                 }});
  all.push_back({{"nlohmann record", {}, {}}, [](const AssetIndexText& in) {
                   auto document = nlohmann::json::parse(in.text);
                   vesko::formats::AssetIndex index;
                   for (auto& [name, object] : document.at("objects").items())
                     index.objects.insert_or_assign(
                         name, vesko::formats::AssetObject{object.at("hash").get<std::string>(),
                                                           object.at("size").get<std::uint64_t>()});
                   return index.objects.size() == in.objects;
                 }});
  all.push_back({{"parse_value", {}, {}}, [](const AssetIndexText& in) {
                   auto value = vesko::formats::parse_value(in.text);
                   return value.ok() && value->find("objects") != nullptr;
                 }});
  all.push_back({{"nlohmann DOM", {}, {}}, [](const AssetIndexText& in) {
                   auto document = nlohmann::json::parse(in.text);
                   return document.at("objects").size() == in.objects;
                 }});
  return all;
}

// Each reader's time per read, CPU time, cost per byte and fresh pages per
// read, then the per-round ratios; false when the asset reader misses its
// target.
bool report(const std::vector<Reader>& all, double bytes) {
  for (const Reader& r : all) {
    r.side.print(16);
    std::printf("%-16s %.2f ns per byte (median), %.0f fresh pages per read\n", "",
                spread(r.side.wall).median / bytes * 1e9,
                static_cast<double>(r.faults) / static_cast<double>(r.reads));
  }
  const bool met =
      print_ratio("asset reader / nlohmann record", round_ratios(all[0].side, all[1].side), 0.5);
  const Spread value = spread(round_ratios(all[2].side, all[3].side));
  std::printf(
      "parse_value / nlohmann DOM: per-round wall ratio min %.3f median %.3f max %.3f "
      "(no target)\n\n",
      value.min, value.median, value.max);
  std::fflush(stdout);
  return met;
}

// Several reads per reader and round in this process. Each reader's timed
// reads come after an untimed read of its own, which takes over whatever the
// reader before it left in the allocator (a freed tree of 50 MB is a
// different heap from the one a reader leaves itself), so a reader is timed
// in its own steady state whatever ran before it.
// `per_byte` gets each reader's median seconds per byte, in reader order.
bool measure_in_process(const AssetIndexText& in, std::size_t megabytes, int rounds,
                        std::vector<std::vector<double>>& per_byte, bool& met) {
  std::vector<Reader> all = readers();
  // Timed reads per round: about 0.2 s of the slowest reader (timed after a
  // first read that warms the allocator), at least three.
  if (!all[1].read(in)) return false;
  const auto start = Clock::now();
  if (!all[1].read(in)) return false;
  const int reads = std::max(3, static_cast<int>(0.2 / seconds_since(start)));
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i : turning_order(round, all.size())) {
      Reader& r = all[i];
      auto read = [&] {
        if (r.read(in)) return true;
        std::fprintf(stderr, "%s failed at %zu MB\n", r.side.name.c_str(), megabytes);
        return false;
      };
      if (!read()) return false;  // untimed
      const long faults = page_faults();
      const double cpu = thread_cpu_seconds();
      const auto began = Clock::now();
      for (int n = 0; n < reads; ++n) {
        if (!read()) return false;
      }
      r.side.add(seconds_since(began) / reads, (thread_cpu_seconds() - cpu) / reads);
      r.faults += page_faults() - faults;
      r.reads += reads;
    }
  }
  const double bytes = static_cast<double>(in.text.size());
  std::printf(
      "%.1f MB, %zu objects (%.0f per MB), in this process: %d rounds of one untimed and %d "
      "timed reads per reader (time per timed read, min / median / max):\n",
      bytes / 1e6, in.objects, static_cast<double>(in.objects) / (bytes / 1e6), rounds, reads);
  met &= report(all, bytes);
  per_byte.resize(all.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    per_byte[i].push_back(spread(all[i].side.wall).median / bytes);
  return true;
}

// The child's side of measure_fresh: reads `file` into memory, as the install
// holds the downloaded index, reads it once with reader `which` and prints
// "WALL CPU FAULTS" of that one read.
int read_once(std::size_t which, const std::string& file, std::size_t objects) {
  auto text = vesko::platform::read_file_if_exists(file);
  if (!text || !*text) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return 1;
  }
  const AssetIndexText in{std::move(**text), objects};
  Reader r = std::move(readers().at(which));
  const long faults = page_faults();
  const double cpu = thread_cpu_seconds();
  const auto began = Clock::now();
  if (!r.read(in)) return 1;
  const double wall = seconds_since(began);
  std::printf("%.9f %.9f %ld\n", wall, thread_cpu_seconds() - cpu, page_faults() - faults);
  return 0;
}

// One read per reader in a fresh process each, as the install reads an
// index once in a process that read nothing before: this program started
// again per read, the readers interleaved, the first turning each round.
bool measure_fresh(const AssetIndexText& in, int rounds, bool& met) {
  vesko::testing::TempDir dir;
  const std::filesystem::path file = dir / "index.json";
  vesko::testing::write_file(file, in.text);
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<Reader> all = readers();
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i : turning_order(round, all.size())) {
      Reader& r = all[i];
      auto run = vesko::platform::run_captured(
          {self,
           {"--read-once", std::to_string(i), file.string(), std::to_string(in.objects)},
           std::nullopt,
           std::nullopt},
          std::chrono::minutes(5));
      double wall = 0, cpu = 0;
      long faults = 0;
      if (!run || !run->exit.success() ||
          std::sscanf(run->standard_output.c_str(), "%lf %lf %ld", &wall, &cpu, &faults) != 3) {
        std::fprintf(stderr, "%s failed in a fresh process: %s\n", r.side.name.c_str(),
                     run ? run->standard_error.c_str() : run.error().c_str());
        return false;
      }
      r.side.add(wall, cpu);
      r.faults += faults;
      r.reads += 1;
    }
  }
  std::printf(
      "%.1f MB in a fresh process per read: %d rounds of one read per reader (time of the read, "
      "min / median / max):\n",
      static_cast<double>(in.text.size()) / 1e6, rounds);
  met &= report(all, static_cast<double>(in.text.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--read-once")
    return read_once(std::strtoul(argv[2], nullptr, 10), argv[3],
                     std::strtoul(argv[4], nullptr, 10));
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 10, 50};
  bool met = true;
  std::vector<std::vector<double>> per_byte;
  for (std::size_t megabytes : sizes) {
    const AssetIndexText in = make_asset_index_text(megabytes);
    if (!measure_in_process(in, megabytes, rounds, per_byte, met)) return 1;
    if (!measure_fresh(in, rounds, met)) return 1;
  }
  if (sizes.size() > 1) {
    std::printf("cost per byte at %zu MB / at %zu MB:", sizes.back(), sizes.front());
    const auto all = readers();
    for (std::size_t i = 0; i < all.size(); ++i)
      std::printf("  %s %.2f", all[i].side.name.c_str(), per_byte[i].back() / per_byte[i].front());
    std::printf("\n");
  }
  std::printf("the machine is shared: compare readers within a round, not across runs\n");
  return met ? 0 : 2;
}
