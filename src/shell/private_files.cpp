/*
 * Writes files that only the current user may read. Every write goes to a temporary file in the
 * target's own folder: mkostemp creates it with mode 0600, the bytes are written in full and
 * flushed with fsync, and then the file is put in place. write_private_file renames the temporary
 * file over the target, so any earlier file is replaced. read_or_create_secret links it instead,
 * so a key that already exists is never replaced. A temporary file that fails is unlinked.
 */
#include "shell/private_files.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/os_error.hpp"

namespace vesko::shell {

namespace fs = std::filesystem;

namespace {

// Loops over short writes and retries on EINTR: a 10-byte write that returns 4 continues with the
// remaining 6 bytes.
Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Writes a new 0600 temporary file beside `path`; gives its name.
Result<fs::path> write_temporary(const fs::path& path, std::string_view bytes) {
  std::string file = ".";
  file += path.filename().string();
  // The temporary file sits in the same folder as the target, under a hidden name
  // ".<name>.XXXXXX", so the later rename or link stays within one filesystem.
  file += ".XXXXXX";
  std::string name = (path.parent_path() / file).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  Status written = write_all(fd, bytes);
  // fsync runs only if every byte was written, so the first error is the one kept.
  if (written && ::fsync(fd) != 0) written = fail(os_error_text(errno));
  ::close(fd);
  if (!written) {
    ::unlink(name.c_str());
    return std::move(written).take_error();
  }
  return fs::path(name);
}

}  // namespace

Status ensure_private_dir(const fs::path& dir) {
  std::error_code ec;
  // Missing parents are created with the default mode; only dir itself is made 0700 below.
  fs::create_directories(dir, ec);
  if (ec) return fail(os_error_text(ec));
  if (::chmod(dir.c_str(), 0700) != 0) return fail(os_error_text(errno));
  return {};
}

Status write_private_file(const fs::path& path, std::string_view bytes) {
  auto temporary = write_temporary(path, bytes);
  if (!temporary) return std::move(temporary).take_error();
  // rename replaces the target in one step. errno is saved before the unlink, which could change
  // it.
  if (::rename(temporary->c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary->c_str());
    return fail(os_error_text(err));
  }
  // Make the rename itself durable.
  const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: if the folder cannot be opened or flushed, the write still counts as done.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<std::string> read_or_create_secret(const fs::path& path, size_t size) {
  // Two rounds: when link loses a race with EEXIST, the second round reads the key the other
  // process stored.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto existing = read_file_if_exists(path);
    if (!existing) return std::move(existing).take_error();
    if (*existing) {
      // A key of the wrong length is reported as damaged and is never regenerated.
      if ((*existing)->size() != size) return fail("the key file " + path.string() + " is damaged");
      return std::move(**existing);
    }
    if (Status dir = ensure_private_dir(path.parent_path()); !dir)
      return std::move(dir).take_error();
    std::string secret(size, '\0');
    // RAND_bytes returns 1 on success and any other value on failure.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), static_cast<int>(size)) != 1) {
      return fail("could not draw random bytes");
    }
    auto temporary = write_temporary(path, secret);
    if (!temporary) return std::move(temporary).take_error();
    // link() never replaces: a key another process stored first wins.
    const int linked = ::link(temporary->c_str(), path.c_str());
    // errno is captured at once, before the unlink below can overwrite it.
    const int err = errno;
    ::unlink(temporary->c_str());
    if (linked == 0) return secret;
    if (err != EEXIST) return fail(os_error_text(err));
  }
  // Reached only when both rounds hit EEXIST and yet found no file to read.
  return fail("could not create the key file " + path.string());
}

}  // namespace vesko::shell
