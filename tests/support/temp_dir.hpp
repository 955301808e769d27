// A fresh folder under the system temporary folder, removed with its contents
// when the object goes away. Unique per call, so tests may run in parallel.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vesko::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// Makes `folder` the process's working folder until the object goes away,
// then returns to the one before.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder();

 private:
  std::filesystem::path before_;
};

// Writes `content` to `path`, creating the parent folders; `executable` sets mode 0755.
void write_file(const std::filesystem::path& path, std::string_view content,
                bool executable = false);
// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace vesko::testing
