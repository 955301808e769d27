// A walk over a folder tree that follows links but never goes round a link
// cycle: a folder that is already on the way down (the same device and
// inode, reached again through a link) is not entered a second time.
#pragma once

#include <filesystem>
#include <functional>

#include "core/result.hpp"

namespace vesko::platform {

struct FolderVisit {
  // Whether to go into the folder `path` (a folder, or a link to one).
  std::function<bool(const std::filesystem::path& path)> enter = [](const auto&) { return true; };
  // Every entry that is not a folder (files, and links to anything else).
  std::function<void(const std::filesystem::path& path)> on_file;
};

// Depth first, in listing order. Fails with the system's text when a folder
// cannot be listed (`root` included) or an entry cannot be read.
Status walk_folder_tree(const std::filesystem::path& root, const FolderVisit& visit);

}  // namespace vesko::platform
