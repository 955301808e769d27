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

// Packs the `names` (files or folders) of `folder` under one top folder
// `top`, as a runtime vendor ships them: links are followed and stored as
// what they point at, anything that cannot be read is left out, file modes
// are kept. File contents are streamed, never held whole.
void write_tar_gz_folder(const std::filesystem::path& path, const std::filesystem::path& folder,
                         const std::string& top, const std::vector<std::string>& names);

}  // namespace vesko::testing
