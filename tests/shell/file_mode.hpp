// The permission bits of a file (0 when it cannot be read), for the shell's tests.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace vesko::shell {

inline mode_t file_mode(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

}  // namespace vesko::shell
