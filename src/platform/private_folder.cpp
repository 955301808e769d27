#include "platform/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/os_error.hpp"

namespace vesko::platform {

namespace fs = std::filesystem;

namespace {

Status refuse(const fs::path& folder, std::string_view why) {
  return fail("Refusing to use the folder " + folder.string() + ": " + std::string(why));
}

}  // namespace

Status ensure_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) {
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return fail(os_error_text(ec));
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));

  // Whatever stands there now is checked through one descriptor, so the
  // checks and the mode change concern the same folder.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return refuse(folder, "it is a symbolic link");
    }
    // A plain file in its place: the folder cannot be created.
    return fail(os_error_text(err == ENOTDIR ? EEXIST : err));
  }
  struct stat st {};
  Status outcome;
  if (::fstat(fd, &st) != 0) {
    outcome = fail(os_error_text(errno));
  } else if (st.st_uid != ::geteuid()) {
    outcome = refuse(folder, "it belongs to another user");
  } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    outcome = fail(os_error_text(errno));
  }
  ::close(fd);
  return outcome;
}

}  // namespace vesko::platform
