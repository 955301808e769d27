#include "archive/deflate64_inflater.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include <string>

#include "archive/archive_test_support.hpp"

namespace vesko::archive {
namespace {

using test::StringSink;

// Writes a Deflate bit stream by hand: values least significant bit first,
// Huffman codes most significant bit first.
class BitWriter {
 public:
  void value(std::uint32_t bits, int count) {
    for (int i = 0; i < count; ++i) put((bits >> i) & 1);
  }
  void code(std::uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) put((bits >> i) & 1);
  }
  void align() {
    while (used_ != 0) put(0);
  }
  void bytes(const std::string& raw) {
    align();
    out_ += raw;
  }
  std::string finish() {
    align();
    return out_;
  }

 private:
  void put(std::uint32_t bit) {
    if (used_ == 0) out_.push_back('\0');
    out_.back() = static_cast<char>(out_.back() | (bit << used_));
    used_ = (used_ + 1) % 8;
  }
  std::string out_;
  int used_ = 0;
};

// Hands out a string in chunks of a chosen size.
class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(std::string data, std::size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  Result<Bytes> next() override {
    std::size_t take = std::min(chunk_, data_.size() - pos_);
    Bytes bytes(reinterpret_cast<const std::uint8_t*>(data_.data()) + pos_, take);
    pos_ += take;
    return bytes;
  }

 private:
  std::string data_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

std::string pattern(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) text += std::to_string(i * 7919 % 100003) + ",";
  text.resize(size);
  return text;
}

// A stored block of 60,000 bytes, then a fixed-code block with one match
// that only Deflate64 has: length code 285 with 16 extra bits (1,000 bytes)
// and distance code 31 (60,000 back), then an 'A' repeated 65,538 times by
// the longest match.
std::string deflate64_only_stream(const std::string& stored) {
  BitWriter w;
  w.value(0, 1);  // not final
  w.value(0, 2);  // stored
  w.align();
  w.value(static_cast<std::uint32_t>(stored.size()), 16);
  w.value(static_cast<std::uint32_t>(~stored.size() & 0xFFFF), 16);
  w.bytes(stored);
  w.value(1, 1);          // final
  w.value(1, 2);          // fixed codes
  w.code(0xC0 + 5, 8);    // symbol 285
  w.value(1000 - 3, 16);  // length 1,000
  w.code(31, 5);          // distance code 31
  w.value(60000 - 49153, 14);
  w.code(0x30 + 'A', 8);  // literal 'A'
  w.code(0xC0 + 5, 8);
  w.value(65535, 16);  // length 65,538
  w.code(0, 5);        // distance 1
  w.code(0, 7);        // end of block
  return w.finish();
}

TEST(Deflate64Inflater, DecodesTheLongLengthAndFarDistanceCodes) {
  std::string stored = pattern(60000);
  std::string expected = stored + stored.substr(0, 1000) + std::string(65539, 'A');
  std::string stream = deflate64_only_stream(stored);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, stream.size()}) {
    ChunkedSource source(stream, chunk);
    StringSink sink;
    Deflate64Inflater inflater;
    Status done = inflater.inflate(source, sink);
    ASSERT_TRUE(done.ok()) << "chunk " << chunk << ": " << done.error();
    EXPECT_TRUE(sink.text == expected) << "chunk " << chunk;
  }
}

// zlib's raw Deflate output, which Deflate64 reads the same way as long as no
// match is exactly 258 bytes long (the one code whose meaning differs).
std::string zlib_deflate(const std::string& data, int strategy) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, strategy);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(Deflate64Inflater, DecodesDynamicBlocksWithLongCodesAndFarMatches) {
  std::mt19937 random(11);
  std::string skewed;  // byte frequencies spread widely: codes up to 15 bits
  std::geometric_distribution<int> geometric(0.03);
  while (skewed.size() < 700'000) skewed.push_back(static_cast<char>(geometric(random) & 0xFF));
  static const char* const kWords[] = {"block", "entity", "render", "config", "true", "false",
                                       "0.25",  "mod",    "{",      "}",      "\n",   "item"};
  std::string text;  // matches at every distance up to 32 KiB, never 258 long
  while (text.size() < 900'000) {
    text += kWords[random() % 12];
    text += static_cast<char>('a' + random() % 26);
  }
  for (const auto& [data, strategy] :
       {std::pair{skewed, Z_HUFFMAN_ONLY}, std::pair{text, Z_DEFAULT_STRATEGY}}) {
    ChunkedSource source(zlib_deflate(data, strategy), 4093);
    StringSink sink;
    Deflate64Inflater inflater;
    Status done = inflater.inflate(source, sink);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_TRUE(sink.text == data) << "strategy " << strategy;
  }
}

TEST(Deflate64Inflater, RefusesCutOffAndImpossibleStreams) {
  std::string stream = deflate64_only_stream(pattern(60000));
  Deflate64Inflater inflater;
  StringSink sink;
  ChunkedSource cut(stream.substr(0, stream.size() - 3), 4096);
  EXPECT_EQ(inflater.inflate(cut, sink).error(), "compressed data ends early");

  BitWriter w;  // a match before any output
  w.value(1, 1);
  w.value(1, 2);
  w.code(0xC0 + 5, 8);
  w.value(0, 16);
  w.code(0, 5);
  w.code(0, 7);
  ChunkedSource far(w.finish(), 4096);
  EXPECT_EQ(inflater.inflate(far, sink).error(),
            "invalid Deflate64 data (invalid distance too far back)");

  ChunkedSource bad_type(std::string(1, '\x07'), 4096);  // block type 3
  EXPECT_EQ(inflater.inflate(bad_type, sink).error(),
            "invalid Deflate64 data (invalid block type)");
}

}  // namespace
}  // namespace vesko::archive
