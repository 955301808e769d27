// Unpacking the vendor's Linux runtime (a tar.gz with one top folder) into
// the runtime folder, through libarchive.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace vesko::java_manager {

// Unpacks `archive` into `target`, dropping each name's first component
// (entries that are only that folder are skipped). Execute bits are kept
// (less the umask; never set-id bits); owners and times are not restored.
// Entries whose names, or whose link targets, would leave `target` are
// skipped, and nothing is written through a link. The first failure stops
// the extraction with libarchive's text; what was written stays.
Status extract_runtime_tarball(const std::filesystem::path& archive,
                               const std::filesystem::path& target);

}  // namespace vesko::java_manager
