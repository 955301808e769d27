#include "shell/open_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "shell/private_files.hpp"

namespace vesko::shell {

namespace {

// mkdir -p, keeping the system's error number.
Status create_folders(const std::string& path) {
  // The system cannot take a name with a NUL in it: cut there, it would
  // create and open some other folder.
  if (path.find('\0') != std::string::npos) return fail(os_error_text(EINVAL));
  std::filesystem::path built;
  for (const auto& part : std::filesystem::path(path)) {
    built /= part;
    if (part == "/" || part.empty()) continue;
    if (::mkdir(built.c_str(), 0777) == 0) continue;
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(built.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return fail(os_error_text(err == EEXIST ? EEXIST : err));
  }
  return {};
}

}  // namespace

Status open_folder(Opener& opener, std::string_view path) {
  const std::string_view trimmed = utf8::trim_white_space(path);
  if (trimmed.empty()) return fail("Folder path is empty.");
  const std::string folder(trimmed);
  if (Status created = create_folders(folder); !created) {
    return fail("Could not create folder: " + created.error());
  }
  if (Status opened = opener.open_path(folder); !opened) {
    return fail("Could not open folder: " + opened.error());
  }
  return {};
}

}  // namespace vesko::shell
