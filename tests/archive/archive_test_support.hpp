// Shared pieces of the archive tests: a sink that keeps what it is given, the
// committed fixtures and the text inside the Deflate64 fixture.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "archive/byte_streams.hpp"

namespace vesko::archive::test {

// Collects whatever is written to it.
class StringSink final : public ByteSink {
 public:
  Status write(Bytes data) override {
    text.append(reinterpret_cast<const char*>(data.data()), data.size());
    return {};
  }
  std::string text;
};

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(VESKO_SOURCE_DIR) / "tests/archive/fixtures" / name;
}

// The text inside the Deflate64 fixture (see fixtures/make_fixtures.sh).
inline std::string far_distance_text() {
  std::string block;
  char line[8];
  for (int i = 0; i < 6000; ++i) {
    std::snprintf(line, sizeof line, "%05d\n", i);
    block += line;
  }
  return block + block + std::string(70000, 'A');
}

// Hostile headers: compressed data as zip stores it, with the window its
// header asks for changed and nothing else.

// Zip's LZMA: version (2 bytes), properties size (2), then lc/lp/pb (1) and
// the dictionary size (4, little-endian).
inline std::string with_lzma_dictionary(std::string data, std::uint32_t dictionary) {
  for (int i = 0; i < 4; ++i) data[5 + i] = static_cast<char>((dictionary >> (8 * i)) & 0xFF);
  return data;
}

// XZ: the first block header follows the 12-byte stream header; its LZMA2
// filter's one property byte codes the dictionary (40: 4 GiB less one byte).
// The header's CRC-32 is made again.
inline std::string with_xz_dictionary_code(std::string data, std::uint8_t code) {
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  auto skip_number = [&](std::size_t pos) {
    while (at(pos) & 0x80) ++pos;
    return pos + 1;
  };
  const std::size_t start = 12;
  const std::size_t size = (at(start) + 1u) * 4;
  std::size_t pos = start + 2;
  if (at(start + 1) & 0x40) pos = skip_number(pos);  // compressed size
  if (at(start + 1) & 0x80) pos = skip_number(pos);  // uncompressed size
  pos = skip_number(pos);                            // filter id: LZMA2
  pos = skip_number(pos);                            // property size: 1
  data[pos] = static_cast<char>(code);
  auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(data.data() + start), size - 4);
  for (int i = 0; i < 4; ++i) {
    data[start + size - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  }
  return data;
}

}  // namespace vesko::archive::test
