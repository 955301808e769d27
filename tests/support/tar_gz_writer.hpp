// Writes small tar.gz archives for tests, entry by entry (libarchive).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vesko::testing {

struct TarEntry {
  enum class Kind { file, directory, symlink, hardlink };
  std::string name;
  Kind kind = Kind::file;
  std::string content;  // file content, or the link target
  int mode = 0644;
};

void write_tar_gz(const std::filesystem::path& path, const std::vector<TarEntry>& entries);

}  // namespace vesko::testing
