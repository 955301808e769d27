#include "commands/downloader/download_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "commands/downloader/path_rules.hpp"
#include "commands/downloader/progress_events.hpp"
#include "core/digest.hpp"
#include "core/os_error.hpp"
#include "net/status_text.hpp"
#include "platform/file_write.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartMark = ".part-";
constexpr std::size_t kPartSuffixSize = 6;

// The temporary names of a destination: "." + its file name + ".part-" and
// six letters or digits, in the same folder; a long file name is cut short
// so that the whole is still a name the system takes.
std::string part_prefix(const fs::path& destination) {
  const std::string file_name = destination.filename().string();
  // Appended piece by piece: GCC 12's -Wrestrict misfires on "." + name + "...".
  std::string prefix(1, '.');
  prefix.append(platform::name_cut_to_fit(file_name, 1 + kPartMark.size() + kPartSuffixSize))
      .append(kPartMark);
  return prefix;
}

bool is_part_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kPartSuffixSize || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Removes what earlier downloads of `destination` left behind when their
// process was killed. A download that is still running holds a lock on its
// file, and its file is left alone.
void remove_leftover_parts(const fs::path& destination) {
  const std::string prefix = part_prefix(destination);
  DIR* folder = ::opendir(destination.parent_path().c_str());
  if (folder == nullptr) return;
  while (const dirent* item = ::readdir(folder)) {
    if (!is_part_name(item->d_name, prefix)) continue;
    const int fd = ::openat(::dirfd(folder), item->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(folder), item->d_name, 0);
    ::close(fd);
  }
  ::closedir(folder);
}

// The body's file under a temporary name beside the destination, locked
// while it is written. Created like any other file the launcher writes, so
// its mode follows the umask. Removed when destroyed unless committed
// (renamed into place).
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  Status create(const fs::path& destination) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string prefix = part_prefix(destination);
    for (int attempt = 0;; ++attempt) {
      std::array<unsigned char, kPartSuffixSize> random{};
      if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        return fail("could not draw a temporary file name");
      }
      std::string name = prefix;
      for (unsigned char r : random) name.push_back(kLetters[r % (sizeof kLetters - 1)]);
      const std::string path = (destination.parent_path() / name).string();
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno == EEXIST && attempt < 100) continue;
      if (fd_ < 0) return fail(os_error_text(errno));
      name_ = path;
      ::flock(fd_, LOCK_EX | LOCK_NB);
      return {};
    }
  }

  Status write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return fail(os_error_text(errno));
      if (put == 0) return fail(os_error_text(EIO));
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
  }

  Status close() {
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fail(os_error_text(errno));
    return {};
  }

  Status commit(const fs::path& destination) {
    if (::rename(name_.c_str(), destination.c_str()) != 0) return fail(os_error_text(errno));
    name_.clear();
    return {};
  }

 private:
  int fd_ = -1;
  std::string name_;
};

// The destination inside the base folder, or none when `path` would leave it
// (a root, a drive or a ".." anywhere) or names no file at all.
std::optional<fs::path> destination_in(const fs::path& base_folder, std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  auto rel = safe_relative_path(path);
  if (!rel) return std::nullopt;
  fs::path normal = rel->lexically_normal();
  if (normal.empty() || normal == ".") return std::nullopt;
  return base_folder / *rel;
}

}  // namespace

Status download_file(EventSink& events, const net::HttpClient& client, const fs::path& base_folder,
                     const DownloadTarget& target) {
  const auto destination_or = destination_in(base_folder, target.path);
  if (!destination_or) {
    return fail("Refusing to download " + target.path + ": the path leaves the target folder");
  }
  const fs::path& destination = *destination_or;

  std::error_code ec;
  if (fs::exists(destination, ec)) {
    if (!target.sha1) return {};
    if (fs::is_regular_file(destination, ec)) {
      auto present = file_digest_hex(destination, Digest::Kind::sha1);
      if (present && *present == *target.sha1) return {};
    }
  }

  fs::create_directories(destination.parent_path(), ec);
  if (ec) return fail(os_error_text(ec));
  return stream_to_file(events, client,
                        StreamedFile{target.url, destination, target.path, target.sha1});
}

Status stream_to_file(EventSink& events, const net::HttpClient& client, const StreamedFile& file) {
  const fs::path& destination = file.destination;
  PartFile part;
  BackgroundDigest sha1(Digest::Kind::sha1);
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  net::StreamHandlers handlers;
  handlers.on_head = [&](const net::ResponseHead& head) -> Status {
    if (!head.success()) {
      return fail("Failed to download " + file.subject + " (HTTP " + net::status_text(head.status) +
                  ")");
    }
    total = head.content_length().value_or(0);
    remove_leftover_parts(destination);
    return part.create(destination);
  };
  handlers.on_chunk = [&](std::string_view bytes) -> Status {
    if (bytes.empty()) return {};
    if (auto written = part.write(bytes); !written) return written;
    sha1.update(bytes);
    downloaded += bytes.size();
    emit_download_progress(events, downloaded, total);
    return {};
  };

  net::Streamed streamed = client.stream(net::Request::get(file.url), handlers);
  if (!streamed.head && !streamed.handler_failed) {
    return fail("Network error downloading " + file.subject + ": " + streamed.status.error());
  }
  if (!streamed.status) return streamed.status;
  if (auto closed = part.close(); !closed) return closed;

  std::string got = sha1.hex();
  if (file.sha1 && got != *file.sha1) {
    return fail("SHA1 mismatch for " + file.subject + ": expected " +
                file.sha1_shown.value_or(*file.sha1) + ", got " + got);
  }
  return part.commit(destination);
}

}  // namespace vesko::downloader
