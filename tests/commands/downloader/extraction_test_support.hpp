// Shared pieces of the extraction tests: a scratch folder per test, the
// committed fixtures, and a listing of what an extraction left on disk.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "commands/downloader/byte_streams.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace vesko::downloader::test {

namespace fs = std::filesystem;

using ScratchFolder = testing::TempDir;

// Collects whatever is written to it.
class StringSink final : public ByteSink {
 public:
  Status write(Bytes data) override {
    text.append(reinterpret_cast<const char*>(data.data()), data.size());
    return {};
  }
  std::string text;
};

inline fs::path fixture(const std::string& name) {
  return fs::path(VESKO_SOURCE_DIR) / "tests/commands/downloader/fixtures" / name;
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

// Every file and folder below `root`, relative, with "/" separators; folders
// end with "/".
inline std::set<std::string> listing(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    std::string relative = item.path().lexically_relative(root).generic_string();
    found.insert(item.is_directory() ? relative + "/" : relative);
  }
  return found;
}

}  // namespace vesko::downloader::test
