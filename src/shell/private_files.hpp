// Files only the current user may read: a 0700 folder, 0600 files written
// atomically (a temporary file in the same folder, flushed, then renamed),
// and a random secret created once. No GTK here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/file_read.hpp"

namespace vesko::shell {

// Creates `dir` (and missing parents) and makes `dir` itself 0700.
Status ensure_private_dir(const std::filesystem::path& dir);

// Replaces `path` with `bytes` atomically; the file is 0600.
Status write_private_file(const std::filesystem::path& path, std::string_view bytes);

using platform::read_file_if_exists;

// A secret of `size` random bytes kept in `path`: read when present, else
// drawn and stored (0600; two processes racing end up with the same one).
Result<std::string> read_or_create_secret(const std::filesystem::path& path, size_t size);

}  // namespace vesko::shell
