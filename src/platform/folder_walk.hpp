// A walk over a folder tree that follows links but enters each folder (by
// device and inode) at most once: a folder reached again through a link,
// whether one on the way down (a link cycle) or one already walked by another
// way (links that join again further down), is passed over, so a file below
// it is handed over once, under the first way the walk found to it.
#pragma once

#include <filesystem>
#include <functional>

#include "core/result.hpp"

namespace vesko::platform {

struct FolderVisit {
  // Whether to go into the folder `path` (a folder, or a link to one). A
  // folder not entered here may still be walked when reached another way.
  std::function<bool(const std::filesystem::path& path)> enter = [](const auto&) { return true; };
  // Every entry that is not a folder (files, and links to anything else).
  std::function<void(const std::filesystem::path& path)> on_file;
};

// Depth first, in listing order. Fails with the system's text when a folder
// cannot be listed (`root` included) or an entry cannot be read.
Status walk_folder_tree(const std::filesystem::path& root, const FolderVisit& visit);

}  // namespace vesko::platform
