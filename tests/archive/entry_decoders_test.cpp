/*
 * Checks that decode_entry_data refuses LZMA, XZ and Zstandard data whose window exceeds the
 * coding's window limit, with a message naming the sizes. It then decodes the same packed bytes
 * once the limit is raised. The data repeats 300,000 random bytes, so the second half compresses
 * only as a match far beyond 256 KiB.
 */
#include "archive/entry_decoders.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "archive/archive_test_support.hpp"
#include "support/zip_writer.hpp"

namespace vesko::archive {
namespace {

using test::StringSink;

// Hands out a string in small chunks.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  Result<Bytes> next() override {
    // Chunks of at most 4096 bytes. Once all bytes are handed out, it returns empty chunks.
    std::size_t take = std::min<std::size_t>(4096, data_.size() - pos_);
    Bytes chunk(reinterpret_cast<const std::uint8_t*>(data_.data()) + pos_, take);
    pos_ += take;
    return chunk;
  }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// 300,000 bytes of noise twice: the second half is one match 300,000 bytes
// back, so decoding needs a window larger than 256 KiB.
std::string far_repeat() {
  std::mt19937 random(7);
  std::string half(300'000, '\0');
  for (char& c : half) c = static_cast<char>(random() & 0xFF);
  return half + half;
}

TEST(EntryDecoders, DataNeedingMoreThanTheWindowLimitFailsWithAClearText) {
  const std::string data = far_repeat();
  struct Case {
    std::uint16_t method;
    const char* refused;
  };
  for (const Case& c : {
           Case{zip_method::kLzma,
                "the LZMA data asks for a dictionary of 8 MiB, more than the 256 KiB allowed"},
           Case{zip_method::kXz,
                "the XZ data needs 9 MiB of memory, more than the 1280 KiB allowed"},
           Case{zip_method::kZstandard,
                "the Zstandard data needs a window larger than the 256 KiB allowed"},
       }) {
    const std::string packed = testing::compress_for_zip(c.method, data);
    // The last field is window_limit: 256 << 10 = 262,144 bytes, below the 300,000-byte match
    // distance.
    EntryCoding coding{c.method, 2, data.size(), std::uint64_t{256} << 10};
    StringSource source(packed);
    StringSink sink;
    DecoderScratch scratch;
    Status refused = decode_entry_data(coding, source, sink, scratch);
    ASSERT_FALSE(refused.ok()) << c.method;
    EXPECT_EQ(refused.error(), c.refused) << c.method;

    // 16 << 20 = 16 MiB, above the 8 MiB and 9 MiB named in the refusals. The same scratch is
    // reused after the refused run.
    coding.window_limit = std::uint64_t{16} << 20;
    StringSource again(packed);
    StringSink whole;
    Status decoded = decode_entry_data(coding, again, whole, scratch);
    ASSERT_TRUE(decoded.ok()) << c.method << ": " << decoded.error();
    EXPECT_TRUE(whole.text == data) << c.method;
  }
}

}  // namespace
}  // namespace vesko::archive
