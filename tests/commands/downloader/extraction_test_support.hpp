// Shared pieces of the extraction tests: a scratch folder per test, the
// archive module's fixtures, and a listing of what an extraction left on disk.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "archive/archive_test_support.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace vesko::downloader::test {

namespace fs = std::filesystem;

using ScratchFolder = testing::TempDir;
using archive::test::far_distance_text;
using archive::test::fixture;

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
