// The four archive extraction tasks of the install (the Java runtime, a
// natives jar, a pack's whole-instance archive, a pack's mods archive) and
// the jar count that judges a pack extraction. All are plain blocking file
// work: callers run them on the blocking pool. They write only folders and
// file contents under the target folder: never a link, a permission or a
// time from the archive. A failure stops at the failing entry and keeps what
// was written before it; texts come from the file system or the zip reader,
// without a prefix.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.hpp"

namespace vesko::downloader {

// The runtime archive without its top folder (entries with one component,
// like the top folder itself or a top-level "release", are skipped).
Status extract_runtime_archive(const std::filesystem::path& archive,
                               const std::filesystem::path& target);

// A natives jar as it is; every nested ".dll" is also copied to the top of
// the target.
Status extract_natives(const std::filesystem::path& archive, const std::filesystem::path& target);

// The pack-managed entries of a whole-instance archive.
Status extract_modpack_archive(const std::filesystem::path& archive,
                               const std::filesystem::path& target);

// The jar files of a mods archive, a leading "mods" folder dropped.
Status extract_mod_jars(const std::filesystem::path& archive, const std::filesystem::path& target);

// The number of files with the extension "jar" (case-sensitive) under
// `folder`, links followed but each folder counted once, however many ways
// lead to it; 0 when the folder cannot be looked up.
Result<std::uint64_t> count_jar_files(const std::filesystem::path& folder);

}  // namespace vesko::downloader
