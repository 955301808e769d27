#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "core/os_error.hpp"

namespace vesko::platform {

namespace {

// Writes all of `bytes` to `fd` and closes it; the first failure's text.
Status write_and_close(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n < 0 ? errno : EIO;
      ::close(fd);
      return fail(os_error_text(e));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

// "." + the file's name + ".tmp-" + this process's id + "-" + a number no
// other temporary of this process has had. The id and the number keep it
// apart from every other writer's; when the whole would be longer than a
// name may be, the file's name is cut short (between characters) to fit.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned long long> next{0};
  std::string suffix(".tmp-");
  suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(next.fetch_add(1)));
  const std::string file_name = path.filename().string();
  std::string name(1, '.');
  name.append(name_cut_to_fit(file_name, 1 + suffix.size())).append(suffix);
  return path.parent_path() / name;
}

// The permission bits of the file standing at `path`, when a file (not a
// link or anything else) does.
std::optional<mode_t> file_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode & 0777;
}

}  // namespace

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  return write_and_close(fd, bytes);
}

Status replace_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::optional<mode_t> kept_mode = file_mode(path);
  std::filesystem::path temporary;
  int fd = -1;
  // A name left by a killed process that had this one's id is passed over.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = temporary_beside(path);
    // Private until it has the replaced file's mode.
    fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept_mode ? 0600 : 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return fail(os_error_text(errno));
  }
  Status written;
  if (kept_mode && ::fchmod(fd, *kept_mode) != 0) {
    written = fail(os_error_text(errno));
    ::close(fd);
  } else {
    written = write_and_close(fd, bytes);
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = fail(os_error_text(errno));
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

std::string_view name_cut_to_fit(std::string_view file_name, std::size_t reserved) {
  std::size_t kept =
      std::min(file_name.size(), NAME_MAX - std::min<std::size_t>(reserved, NAME_MAX));
  while (kept > 0 && kept < file_name.size() && (file_name[kept] & 0xC0) == 0x80) --kept;
  return file_name.substr(0, kept);
}

Status create_folders(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

}  // namespace vesko::platform
