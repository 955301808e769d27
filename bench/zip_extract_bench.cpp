// Extraction speed against the system's own tools, and the Deflate64 inflater
// against zlib's inflate.
//
// 1. A generated 200 MB zip of 2,000 Deflate entries, extracted by
//    extract_natives, by `bsdtar -xf` and by `unzip -q`, on the same file in
//    the same run. Target: no slower than 1.1 times the faster tool.
// 2. The same 64 MB of data compressed by 7-Zip once as Deflate64 and once as
//    Deflate, inflated from memory by our inflater and by zlib. Target: at
//    least 0.7 of zlib's throughput.
// The ratios are printed after the table. Needs bsdtar, unzip and 7z.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/deflate64_inflater.hpp"
#include "archive/zip_reader.hpp"
#include "commands/downloader/archive_extraction.hpp"
#include "support/zip_writer.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vesko::archive;
using namespace vesko::downloader;

constexpr int kEntries = 2000;
constexpr std::uint64_t kEntrySize = 100'000;
constexpr std::uint64_t kInflateDataSize = 64ull * 1000 * 1000;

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

int run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Workspace {
  fs::path root = fs::temp_directory_path() / ("vesko-zip-bench-" + std::to_string(getpid()));
  fs::path archive = root / "pack.zip";
  std::string deflate64_stream;
  std::string deflate_stream;

  Workspace() {
    fs::create_directories(root);
    {
      vesko::testing::ZipWriter writer(archive);
      for (int e = 0; e < kEntries; ++e) {
        char name[64];
        std::snprintf(name, sizeof name, "pack/dir%02d/file%04d.dat", e % 20, e);
        writer.add_generated(
            name, kEntrySize,
            [e](std::uint64_t offset, std::span<std::uint8_t> chunk) {
              generate(e, offset, chunk);
            },
            6);
      }
      writer.finish();
    }
    fs::path data = root / "data.bin";
    {
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(data.c_str(), "wb"),
                                                          std::fclose);
      std::vector<std::uint8_t> chunk(1'000'000);
      for (std::uint64_t done = 0; done < kInflateDataSize; done += chunk.size()) {
        generate(7, done, chunk);
        std::fwrite(chunk.data(), 1, chunk.size(), out.get());
      }
    }
    deflate64_stream = compressed_by_7z(data, "Deflate64");
    deflate_stream = compressed_by_7z(data, "Deflate");
  }
  ~Workspace() { fs::remove_all(root); }

  std::string compressed_by_7z(const fs::path& data, const std::string& method) {
    fs::path zip = root / (method + ".zip");
    run({"7z", "a", "-bd", "-bso0", "-tzip", "-mm=" + method, "-mx=5", zip.string(),
         data.string()});
    auto reader = ZipReader::open(zip);
    if (!reader) return {};
    auto entry = reader->open_entry(0);
    if (!entry) return {};
    class Discard final : public ByteSink {
     public:
      vesko::Status write(Bytes) override { return {}; }
    } discard;
    if (!entry->copy_to(discard)) return {};  // the reader checks size and CRC-32
    std::string stream(entry->entry().compressed_size, '\0');
    std::FILE* in = std::fopen(zip.c_str(), "rb");
    std::fseek(in, static_cast<long>(entry->data_offset()), SEEK_SET);
    std::size_t got = std::fread(stream.data(), 1, stream.size(), in);
    std::fclose(in);
    stream.resize(got);
    return stream;
  }
};

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

template <class Extract>
void extraction(benchmark::State& state, Extract extract) {
  Workspace& w = workspace();
  fs::path out = w.root / "out";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    if (!extract(w.archive, out)) state.SkipWithError("extraction failed");
  }
  fs::remove_all(out);
  state.SetBytesProcessed(state.iterations() * kEntries * kEntrySize);
}

void BM_Extract_Vesko(benchmark::State& state) {
  extraction(state, [](const fs::path& zip, const fs::path& out) {
    return extract_natives(zip, out).ok();
  });
}

void BM_Extract_Bsdtar(benchmark::State& state) {
  extraction(state, [](const fs::path& zip, const fs::path& out) {
    return run({"bsdtar", "-xf", zip.string(), "-C", out.string()}) == 0;
  });
}

void BM_Extract_Unzip(benchmark::State& state) {
  extraction(state, [](const fs::path& zip, const fs::path& out) {
    return run({"unzip", "-q", "-o", zip.string(), "-d", out.string()}) == 0;
  });
}

// Hands out an in-memory stream in read-sized chunks, as the archive does.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(const std::string& data) : data_(data) {}
  vesko::Result<Bytes> next() override {
    std::size_t take = std::min(kStreamChunkSize, data_.size() - pos_);
    Bytes chunk(reinterpret_cast<const std::uint8_t*>(data_.data()) + pos_, take);
    pos_ += take;
    return chunk;
  }

 private:
  const std::string& data_;
  std::size_t pos_ = 0;
};

class CountingSink final : public ByteSink {
 public:
  vesko::Status write(Bytes data) override {
    total += data.size();
    return {};
  }
  std::uint64_t total = 0;
};

void BM_Inflate_Deflate64_Vesko(benchmark::State& state) {
  const std::string& stream = workspace().deflate64_stream;
  Deflate64Inflater inflater;
  for (auto _ : state) {
    MemorySource source(stream);
    CountingSink sink;
    vesko::Status done = inflater.inflate(source, sink);
    if (!done || sink.total != kInflateDataSize) state.SkipWithError("Deflate64 inflate failed");
  }
  state.SetBytesProcessed(state.iterations() * kInflateDataSize);
}

void BM_Inflate_Deflate_Zlib(benchmark::State& state) {
  const std::string& stream = workspace().deflate_stream;
  std::vector<std::uint8_t> out(kStreamChunkSize);
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    MemorySource source(stream);
    std::uint64_t total = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
      if (z.avail_in == 0) {
        Bytes chunk = *source.next();
        if (chunk.empty()) break;
        z.next_in = const_cast<Bytef*>(chunk.data());
        z.avail_in = static_cast<uInt>(chunk.size());
      }
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      total += out.size() - z.avail_out;
      benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || total != kInflateDataSize) state.SkipWithError("zlib inflate failed");
  }
  state.SetBytesProcessed(state.iterations() * kInflateDataSize);
}

BENCHMARK(BM_Extract_Vesko)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Extract_Bsdtar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Extract_Unzip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Inflate_Deflate64_Vesko)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate_Deflate_Zlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.seconds;
  if (t.count("BM_Extract_Vesko") && t.count("BM_Extract_Bsdtar") && t.count("BM_Extract_Unzip")) {
    double best = std::min(t["BM_Extract_Bsdtar"], t["BM_Extract_Unzip"]);
    std::printf("extraction: vesko / faster of bsdtar and unzip = %.3f (target <= 1.1)\n",
                t["BM_Extract_Vesko"] / best);
  }
  if (t.count("BM_Inflate_Deflate64_Vesko") && t.count("BM_Inflate_Deflate_Zlib")) {
    std::printf("inflate: Deflate64 throughput / zlib throughput = %.3f (target >= 0.7)\n",
                t["BM_Inflate_Deflate_Zlib"] / t["BM_Inflate_Deflate64_Vesko"]);
  }
  std::printf("compressed by 7-Zip: Deflate64 %zu bytes, Deflate %zu bytes, of %llu\n",
              workspace().deflate64_stream.size(), workspace().deflate_stream.size(),
              static_cast<unsigned long long>(kInflateDataSize));
  benchmark::Shutdown();
  return 0;
}
