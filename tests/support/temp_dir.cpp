/*
 * Implements the temporary folder, the working-folder switch and whole-file helpers. TempDir asks
 * mkdtemp to create a unique folder from a pattern in the system temporary folder, and removes it
 * with its contents on destruction. InFolder remembers the working folder and returns to it.
 * write_file and read_file move whole files as raw bytes.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vesko::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vesko-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so afterwards pattern holds the name it
  // created.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are first added back to the top folder, in case a test removed them, so removal
  // can proceed. Errors go to ec, so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// before_ is captured before the change. If the change throws, no object exists and nothing is
// restored.
InFolder::InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing if the old folder has gone.
  std::filesystem::current_path(before_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view content, bool executable) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  if (executable) {
    // Owner rwx, group and others r-x: mode 0755.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // For a file that cannot be opened, nothing is copied and the result is "".
  out << in.rdbuf();
  return out.str();
}

}  // namespace vesko::testing
