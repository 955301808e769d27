/*
 * Reads marker files as trimmed UTF-8 text and removes folder trees without following a link that
 * stands in the folder's place; marker_matches is read_marker plus an exact comparison, and every
 * failure carries the system's error text.
 */
#include "commands/downloader/instance_files.hpp"

#include <cerrno>

#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "platform/file_read.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;

std::optional<std::string> read_marker(const fs::path& path) {
  auto bytes = platform::read_file_if_exists(path);
  // Either level of the nested result being empty gives no marker, so an absent or unreadable file
  // never matches.
  if (!bytes || !*bytes) return std::nullopt;
  const std::string& text = **bytes;
  // Text that lossy decoding would change is not valid UTF-8 and is rejected rather than compared.
  if (utf8::decode_lossy(text) != text) return std::nullopt;
  return std::string(utf8::trim_white_space(text));
}

bool marker_matches(const fs::path& path, std::string_view expected) {
  const auto text = read_marker(path);
  return text && *text == expected;
}

Status remove_folder_tree(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  // An error while reading the status is treated like an absent path: nothing is removed and
  // success is returned.
  if (ec || status.type() == fs::file_type::not_found) return {};
  if (status.type() == fs::file_type::symlink) {
    // A link in the folder's place (a shared folder kept elsewhere) goes
    // itself; what it points to is never touched.
    fs::remove(path, ec);
    if (ec) return fail(os_error_text(ec));
    return {};
  }
  if (status.type() != fs::file_type::directory) return fail(os_error_text(ENOTDIR));
  fs::remove_all(path, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

}  // namespace vesko::downloader
