// Peak memory of extraction, in an executable of its own so that the process's
// peak resident size measures nothing but this test.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>

#include "commands/downloader/archive_extraction.hpp"
#include "commands/downloader/extraction_test_support.hpp"

namespace vesko::downloader {
namespace {

long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Numbered text blocks: deterministic, and quick to compress.
void generate(std::uint64_t offset, std::span<std::uint8_t> chunk) {
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    std::uint64_t at = offset + i;
    chunk[i] = static_cast<std::uint8_t>("0123456789abcdef\n"[(at / 4096 + at % 61) % 17]);
  }
}

TEST(ExtractionMemory, A200MegabyteEntryNeedsLessThan32MegabytesResident) {
  constexpr std::uint64_t kSize = 200ull * 1000 * 1000;
  test::ScratchFolder folder;
  {
    testing::ZipWriter writer(folder / "big.zip");
    writer.add_generated("big.bin", kSize, generate, 1);
    writer.finish();
  }
  Status done = extract_natives(folder / "big.zip", folder / "out");
  ASSERT_TRUE(done.ok()) << done.error();  // the reader has checked size and CRC-32
  EXPECT_EQ(std::filesystem::file_size(folder / "out/big.bin"), kSize);
  EXPECT_LT(peak_resident_kib(), 32 * 1024);
}

}  // namespace
}  // namespace vesko::downloader
