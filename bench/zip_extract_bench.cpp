// Extraction speed against the system's own tools, on the same archives in
// the same rounds:
//
// 1. "large": a generated 200 MB zip of 2,000 Deflate entries of 100 KB,
//    extracted by extract_natives, by `bsdtar -xmf` and by `unzip -DD -qo`
//    (options below).
//    Target: our wall time at most 0.9 of the faster tool's in the round.
// 2. "small": 20,000 Deflate entries of 100 B to 8 KiB in 100 folders, the
//    same three sides. Target: at most 0.6 of the faster tool's.
//
// The files are a mod pack's kinds of content (ModPackData: compiled
// classes, images already compressed, JSON), generated from a fixed seed;
// each archive compresses about as much as a real pack, 2 to 3 times, and
// the achieved ratio is printed beside it.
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
//   build-bench/zip_extract_bench [rounds=9] [case: large|small|deflate64]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// What a mod pack holds, generated from a fixed seed so that every run
// extracts the same bytes. Three kinds of file, each about as compressible
// under Deflate as the real thing:
//   class    compiled classes: a constant pool of names and descriptors
//            from a shared vocabulary, then bytecode (about 2:1 at 100 KB)
//   image    images already compressed (PNG): random bytes after a PNG
//            header, nothing to gain
//   json     configuration, models and language files (about 4:1 at 100 KB)
// Small files of each kind compress less, as they do in a real pack.
enum class Kind { class_file, image, json };

class ModPackData {
 public:
  ModPackData() {
    static const char* const kSyllables[] = {
        "ab", "ac", "al", "an", "ar", "at", "be", "bl", "bo", "ca", "ch", "co", "cr", "de", "di",
        "do", "el", "en", "er", "ex", "fa", "fi", "fl", "fo", "ga", "ge", "gr", "ha", "he", "in",
        "is", "it", "la", "le", "li", "lo", "ma", "me", "mi", "mo", "na", "ne", "no", "or", "pa",
        "pe", "pl", "po", "pr", "ra", "re", "ri", "ro", "sa", "se", "sh", "si", "sp", "st", "ta",
        "te", "th", "ti", "to", "tr", "un", "ur", "va", "ve", "vi", "wa", "we", "wo"};
    Random random(1);
    words_.resize(4000);
    for (std::string& word : words_) {
      const std::size_t syllables = 2 + random.below(3);
      for (std::size_t i = 0; i < syllables; ++i)
        word += kSyllables[random.below(std::size(kSyllables))];
    }
  }

  // The `size` bytes of file number `index` of kind `kind`.
  std::string file(Kind kind, std::uint64_t index, std::size_t size) const {
    Random random(index + 2);
    std::string out;
    out.reserve(size + 256);
    switch (kind) {
      case Kind::class_file:
        class_file(random, size, out);
        break;
      case Kind::image:
        image(random, size, out);
        break;
      case Kind::json:
        json(random, size, out);
        break;
    }
    out.resize(size);
    return out;
  }

 private:
  // xorshift64*: the same numbers on every platform and library.
  struct Random {
    explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next() {
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      return state * 0x2545F4914F6CDD1Dull;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // Below `n`, small numbers far more often than large ones.
    std::size_t skewed(std::size_t n) {
      const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
      return static_cast<std::size_t>(static_cast<double>(n) * u * u * u);
    }
    std::uint64_t state;
  };

  static std::string capitalised(std::string word) {
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
  }

  void class_file(Random& random, std::size_t size, std::string& out) const {
    out = "\xCA\xFE\xBA\xBE";
    out += std::string("\0\0\0\x3D", 4);
    std::string package = "net";
    for (int i = 0; i < 3; ++i) package += "/" + words_[random.skewed(300)];
    std::vector<std::string> local;
    for (int i = 0; i < 40; ++i) local.push_back(capitalised(words_[random.below(words_.size())]));
    auto type = [&] { return "L" + package + "/" + local[random.below(local.size())] + ";"; };
    // The constant pool: names, method names, descriptors and references.
    static const char* const kVerbs[] = {"get", "set", "is", "on", "create", "update", "register"};
    static const char* const kArguments[] = {"I", "J", "Z", "F", "D"};
    while (out.size() < size * 45 / 100) {
      if (random.below(100) < 55) {
        std::string text;
        const std::size_t shape = random.below(10);
        if (shape < 4) {
          text = package + "/" + local[random.below(local.size())] +
                 capitalised(words_[random.skewed(1000)]);
        } else if (shape < 7) {
          text = kVerbs[random.below(std::size(kVerbs))] + local[random.below(local.size())] +
                 capitalised(words_[random.skewed(1000)]);
        } else {
          text = "(";
          for (std::size_t a = random.below(4); a > 0; --a)
            text += random.below(6) == 0 ? type() : kArguments[random.below(std::size(kArguments))];
          text += random.below(2) == 0 ? std::string("V") : type();
        }
        out += '\x01';
        out += static_cast<char>(text.size() >> 8);
        out += static_cast<char>(text.size() & 0xFF);
        out += text;
      } else {
        out += static_cast<char>(7 + random.below(6));
        out += '\0';
        out += static_cast<char>(random.skewed(64));
        out += '\0';
        out += static_cast<char>(random.skewed(64));
      }
    }
    // Method bodies: common opcodes far more often than the rest, some with
    // a constant pool index after them.
    static const std::uint8_t kOpcodes[] = {0x2A, 0x2B, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8,
                                            0x12, 0x03, 0x04, 0xAC, 0xB1, 0x59, 0xBB,
                                            0x3C, 0x1B, 0x99, 0xA7, 0xC0, 0x57};
    while (out.size() < size) {
      const std::uint8_t op = random.below(100) < 96 ? kOpcodes[random.skewed(std::size(kOpcodes))]
                                                     : static_cast<std::uint8_t>(random.next());
      out += static_cast<char>(op);
      if (op >= 0x99 && op != 0xAC && op != 0xB1) {
        out += '\0';
        out += static_cast<char>(random.skewed(64));
      }
    }
  }

  static void image(Random& random, std::size_t size, std::string& out) {
    out = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    while (out.size() < size) {
      const std::uint64_t bits = random.next();
      out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    }
  }

  void json(Random& random, std::size_t size, std::string& out) const {
    static const char* const kPrefixes[] = {"minecraft:", "mod:", ""};
    out = "{\n";
    while (out.size() < size) {
      out += "  \"" + words_[random.skewed(100)];
      if (random.below(10) < 3) out += "_" + words_[random.skewed(100)];
      out += "\": ";
      const std::size_t shape = random.below(20);
      if (shape < 6) {
        out += std::to_string(random.skewed(1000));
      } else if (shape < 9) {
        out += random.below(2) == 0 ? "true" : "false";
      } else if (shape < 12) {
        char number[16];
        std::snprintf(number, sizeof number, "%.2f", static_cast<double>(random.skewed(100)) / 4);
        out += number;
      } else {
        out += "\"";
        out += kPrefixes[random.below(std::size(kPrefixes))];
        out += words_[random.skewed(600)];
        if (random.below(2) == 0) out += "_" + words_[random.skewed(600)];
        out += "\"";
      }
      out += ",\n";
    }
  }

  std::vector<std::string> words_;
};

struct FileSpec {
  std::string name;
  std::uint64_t size;
  Kind kind;
};

const char* extension(Kind kind) {
  switch (kind) {
    case Kind::class_file:
      return ".class";
    case Kind::image:
      return ".png";
    case Kind::json:
      return ".json";
  }
  return "";
}

// 2,000 files of 100 KB: by bytes, 60 % classes, 30 % JSON, 10 % images.
std::vector<FileSpec> large_files() {
  std::vector<FileSpec> files;
  for (int e = 0; e < 2000; ++e) {
    const int slot = e % 20;
    const Kind kind = slot < 2 ? Kind::image : slot < 8 ? Kind::json : Kind::class_file;
    char name[64];
    std::snprintf(name, sizeof name, "pack/dir%02d/file%04d%s", e % 20, e, extension(kind));
    files.push_back({name, 100'000, kind});
  }
  return files;
}

// 20,000 files of 100 B to 8 KiB: 60 % JSON, 30 % classes, 10 % images.
std::vector<FileSpec> small_files() {
  std::mt19937_64 random(19);
  std::vector<FileSpec> files;
  for (int e = 0; e < 20000; ++e) {
    const int slot = e % 10;
    const Kind kind = slot < 1 ? Kind::image : slot < 4 ? Kind::class_file : Kind::json;
    char name[64];
    std::snprintf(name, sizeof name, "config/dir%03d/file%05d%s", e % 100, e, extension(kind));
    files.push_back({name, 100 + random() % (8192 - 100 + 1), kind});
  }
  return files;
}

std::uint64_t total_size(const std::vector<FileSpec>& files) {
  std::uint64_t total = 0;
  for (const auto& f : files) total += f.size;
  return total;
}

// The bytes of file number `index` of `files`.
std::string file_data(const std::vector<FileSpec>& files, std::size_t index) {
  static const ModPackData data;
  return data.file(files[index].kind, index, files[index].size);
}

// The files compressed as Deflate at zlib's default level.
void write_zip(const fs::path& zip, const std::vector<FileSpec>& files) {
  vesko::testing::ZipWriter writer(zip);
  for (std::size_t e = 0; e < files.size(); ++e) {
    const std::string data = file_data(files, e);
    writer.add_generated(
        files[e].name, files[e].size,
        [&data](std::uint64_t offset, std::span<std::uint8_t> chunk) {
          std::memcpy(chunk.data(), data.data() + offset, chunk.size());
        },
        6);
  }
  writer.finish();
}

// The same files on disk, compressed by 7-Zip as Deflate64.
bool write_deflate64_zip(const fs::path& zip, const fs::path& scratch,
                         const std::vector<FileSpec>& files) {
  for (std::size_t e = 0; e < files.size(); ++e)
    vesko::testing::write_file(scratch / files[e].name, file_data(files, e));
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
      "%s: %zu entries, %.0f MB, %lld bytes zipped (compressed %.2f:1), %d rounds (wall and "
      "CPU min / median / max)\n",
      title, files.size(), static_cast<double>(expected.second) / 1e6,
      static_cast<long long>(fs::file_size(zip)),
      static_cast<double>(expected.second) / static_cast<double>(fs::file_size(zip)), rounds);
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
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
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
