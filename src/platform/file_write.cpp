#include "platform/file_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
// other temporary of this process has had.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned long long> next{0};
  std::string name(1, '.');
  name.append(path.filename().string())
      .append(".tmp-")
      .append(std::to_string(::getpid()))
      .append("-")
      .append(std::to_string(next.fetch_add(1)));
  return path.parent_path() / name;
}

}  // namespace

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  return write_and_close(fd, bytes);
}

Status replace_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary;
  int fd = -1;
  // A name left by a killed process that had this one's id is passed over.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = temporary_beside(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return fail(os_error_text(errno));
  }
  Status written = write_and_close(fd, bytes);
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = fail(os_error_text(errno));
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

Status create_folders(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

}  // namespace vesko::platform
