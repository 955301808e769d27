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
// by the launcher). Each round reads the text with every reader, the first
// reader turning each round; a reader's round is the mean of enough reads to
// last about 0.2 s. Printed per size: min/median/max of the time per read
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
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "formats/asset_index.hpp"
#include "formats/json_value.hpp"
#include "round_times.hpp"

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

// `per_byte` gets each reader's median seconds per byte, in reader order.
bool measure(std::size_t megabytes, int rounds, std::vector<std::vector<double>>& per_byte,
             bool& met) {
  const AssetIndexText in = make_asset_index_text(megabytes);
  std::vector<Reader> all = readers();
  // Reads per round: about 0.2 s of the slowest reader (timed after a first
  // read that warms the allocator), at least one.
  if (!all[1].read(in)) return false;
  const auto start = Clock::now();
  if (!all[1].read(in)) return false;
  const int reads = std::max(1, static_cast<int>(0.2 / seconds_since(start)));
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i : turning_order(round, all.size())) {
      Reader& r = all[i];
      const long faults = page_faults();
      const double cpu = thread_cpu_seconds();
      const auto began = Clock::now();
      for (int n = 0; n < reads; ++n) {
        if (!r.read(in)) {
          std::fprintf(stderr, "%s failed at %zu MB\n", r.side.name.c_str(), megabytes);
          return false;
        }
      }
      r.side.add(seconds_since(began) / reads, (thread_cpu_seconds() - cpu) / reads);
      r.faults += page_faults() - faults;
      r.reads += reads;
    }
  }
  const double bytes = static_cast<double>(in.text.size());
  std::printf(
      "%.1f MB, %zu objects (%.0f per MB), %d rounds of %d reads "
      "(time per read, min / median / max):\n",
      bytes / 1e6, in.objects, static_cast<double>(in.objects) / (bytes / 1e6), rounds, reads);
  for (const Reader& r : all) {
    r.side.print(16);
    std::printf("%-16s %.2f ns per byte (median), %.0f fresh pages per read\n", "",
                spread(r.side.wall).median / bytes * 1e9,
                static_cast<double>(r.faults) / static_cast<double>(r.reads));
  }
  per_byte.resize(all.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    per_byte[i].push_back(spread(all[i].side.wall).median / bytes);
  met &= print_ratio("asset reader / nlohmann record", round_ratios(all[0].side, all[1].side), 0.5);
  const Spread value = spread(round_ratios(all[2].side, all[3].side));
  std::printf(
      "parse_value / nlohmann DOM: per-round wall ratio min %.3f median %.3f max %.3f "
      "(no target)\n\n",
      value.min, value.median, value.max);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 10, 50};
  bool met = true;
  std::vector<std::vector<double>> per_byte;
  for (std::size_t megabytes : sizes) {
    if (!measure(megabytes, rounds, per_byte, met)) return 1;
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
