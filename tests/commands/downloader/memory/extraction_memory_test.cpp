// Peak memory of extraction, in an executable of its own so that the process's
// peak resident size measures nothing but these tests. Each test starts the
// peak afresh and prints what it measured.
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/entry_decoders.hpp"
#include "commands/downloader/archive_extraction.hpp"
#include "commands/downloader/extraction_test_support.hpp"
#include "support/peak_memory.hpp"

namespace vesko::downloader {
namespace {

constexpr long kMiB = testing::kMebibyte;
using testing::peak_resident_bytes;
using testing::report_peak;
using testing::reset_peak_resident;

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
  reset_peak_resident();
  Status done = extract_natives(folder / "big.zip", folder / "out");
  long peak = peak_resident_bytes();
  report_peak("200 MB Deflate entry", peak);
  ASSERT_TRUE(done.ok()) << done.error();  // the reader has checked size and CRC-32
  EXPECT_EQ(std::filesystem::file_size(folder / "out/big.bin"), kSize);
  EXPECT_LT(peak, 32 * kMiB);
}

// `size` zero bytes as zip's LZMA, made a chunk at a time: a few tens of KB.
std::string lzma_zeros(std::uint64_t size, std::uint32_t& crc) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 0);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::uint32_t properties_size = 0;
  lzma_properties_size(&properties_size, &filters[0]);
  std::string packed = {9, 20, static_cast<char>(properties_size), 0};
  packed.resize(4 + properties_size);
  lzma_properties_encode(&filters[0], reinterpret_cast<std::uint8_t*>(packed.data()) + 4);
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
  std::vector<std::uint8_t> zeros(1 << 20, 0), out(1 << 20);
  crc = 0;
  std::uint64_t fed = 0;
  lzma_ret rc = LZMA_OK;
  while (rc != LZMA_STREAM_END) {
    if (stream.avail_in == 0 && fed < size) {
      std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - fed));
      crc = static_cast<std::uint32_t>(crc32_z(crc, zeros.data(), take));
      stream.next_in = zeros.data();
      stream.avail_in = take;
      fed += take;
    }
    stream.next_out = out.data();
    stream.avail_out = out.size();
    rc = lzma_code(&stream, fed == size ? LZMA_FINISH : LZMA_RUN);
    EXPECT_TRUE(rc == LZMA_OK || rc == LZMA_STREAM_END);
    packed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
  }
  lzma_end(&stream);
  return packed;
}

// An LZMA entry whose header asks for a 4 GiB dictionary: the dictionary is
// capped, so a 200 MB entry takes no more than the cap.
TEST(ExtractionMemory, AnLzmaEntryAskingFor4GibOfDictionaryStaysUnderTheCap) {
  constexpr std::uint64_t kSize = 200ull * 1000 * 1000;
  test::ScratchFolder folder;
  std::uint32_t crc = 0;
  testing::ZipEntrySpec hostile{
      "zeros.bin", archive::test::with_lzma_dictionary(lzma_zeros(kSize, crc), 0xFFFFFFFF), 0};
  hostile.declared_method = 14;
  hostile.declared_size = kSize;
  hostile.crc_override = crc;
  testing::write_zip(folder / "hostile.zip", {hostile});
  std::printf("hostile archive: %ju bytes\n",
              static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "hostile.zip")));

  reset_peak_resident();
  Status done = extract_natives(folder / "hostile.zip", folder / "out");
  long peak = peak_resident_bytes();
  report_peak("200 MB LZMA entry asking for a 4 GiB dictionary", peak);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(std::filesystem::file_size(folder / "out/zeros.bin"), kSize);
  // The capped dictionary, the stream buffers, and the process itself.
  EXPECT_LT(peak, static_cast<long>(archive::kMaxDecoderWindow) + 8 * kMiB);
}

}  // namespace
}  // namespace vesko::downloader
