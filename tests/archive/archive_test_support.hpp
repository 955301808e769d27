// Shared pieces of the archive tests: a sink that keeps what it is given, the
// committed fixtures and the text inside the Deflate64 fixture.
#pragma once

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

}  // namespace vesko::archive::test
