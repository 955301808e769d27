/*
 * Walks a folder tree depth first, sharing one set of (device, inode) pairs through the recursion
 * so each folder is entered at most once; the root's id goes in first, so a link back to the root
 * is skipped too.
 */
#include "platform/folder_walk.hpp"

#include <sys/stat.h>

#include <optional>
#include <set>

#include "core/os_error.hpp"

namespace vesko::platform {

namespace fs = std::filesystem;

namespace {

struct FolderId {
  dev_t dev;
  ino_t ino;
  auto operator<=>(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

Status walk(const fs::path& folder, const FolderVisit& visit, std::set<FolderId>& walked) {
  std::error_code ec;
  fs::directory_iterator item(folder, ec);
  if (ec) return fail(os_error_text(ec));
  for (; item != fs::directory_iterator(); item.increment(ec)) {
    if (ec) return fail(os_error_text(ec));
    const fs::path& path = item->path();
    std::error_code kind_ec;
    // is_directory follows links; an entry whose type cannot be read sets kind_ec, yields false
    // and goes to on_file.
    if (!fs::is_directory(path, kind_ec)) {  // links followed
      if (visit.on_file) visit.on_file(path);
      continue;
    }
    if (!visit.enter(path)) continue;
    const auto id = folder_id(path);
    // Skipped when stat fails or the id is already in walked, where insert's second is false.
    if (!id || !walked.insert(*id).second) continue;
    if (Status inner = walk(path, visit, walked); !inner) return inner;
  }
  if (ec) return fail(os_error_text(ec));
  return {};
}

}  // namespace

Status walk_folder_tree(const fs::path& root, const FolderVisit& visit) {
  std::set<FolderId> walked;
  if (auto id = folder_id(root)) walked.insert(*id);
  return walk(root, visit, walked);
}

}  // namespace vesko::platform
