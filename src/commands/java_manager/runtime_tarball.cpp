/*
 * Unpacks a gzip-compressed tar into a target folder through libarchive, reading entries one at a
 * time and writing each to disk through a second libarchive handle. Each entry name loses its
 * first component and is resolved lexically. Entries are skipped rather than failed when their
 * names are absolute or would leave the target, when they are hard or symbolic links whose targets
 * would leave it, or when they are special files. Kept entries get absolute paths under the
 * resolved target and lose permission bits above 0777. The first read or write error below a
 * warning ends the run with libarchive's message.
 */
#include "commands/java_manager/runtime_tarball.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/os_error.hpp"

namespace vesko::java_manager {

namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// Every slash starts a new part, empty ones included: "a//b/" gives "a", "", "b", "", and "" gives
// one empty part; `start <= size` lets a trailing slash yield its empty last part.
std::vector<std::string> split(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    parts.emplace_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Resolves `parts` lexically below the target, starting from `base` (a
// relative folder already inside it): "" and "." are skipped, ".." pops.
// nullopt when the name leaves the target or names the target itself.
std::optional<std::filesystem::path> contained(std::vector<std::string> base,
                                               const std::vector<std::string>& parts) {
  // Each ".." pops one level: base {"bin"} with "../lib/x" gives "lib/x", while "../../x" tries to
  // pop an empty base and is refused.
  for (const auto& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (base.empty()) return std::nullopt;
      base.pop_back();
      continue;
    }
    base.push_back(part);
  }
  // An empty result would name the target itself, as "a/.." does, which is never an entry to
  // write.
  if (base.empty()) return std::nullopt;
  std::filesystem::path rel;
  for (const auto& part : base) rel /= part;
  return rel;
}

// The entry's name inside the runtime: its first component dropped.
std::optional<std::filesystem::path> runtime_relative(const char* name) {
  // Absolute names are refused; "jdk/bin/java" becomes "bin/java", while "jdk" (one part) and
  // "jdk/" (an empty second part) leave nothing and give nullopt.
  if (name == nullptr || name[0] == '/') return std::nullopt;
  auto parts = split(name);
  if (parts.size() < 2) return std::nullopt;
  parts.erase(parts.begin());
  return contained({}, parts);
}

std::string error_text(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "archive error";
}

}  // namespace

Status extract_runtime_tarball(const std::filesystem::path& archive_path,
                               const std::filesystem::path& target) {
  // The reader accepts only tar, optionally gzip-filtered; 64 KiB is the block size it reads the
  // file in.
  ArchivePtr reader(archive_read_new(), archive_read_free);
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return fail(error_text(reader.get()));
  }
  ArchivePtr writer(archive_write_disk_new(), archive_write_free);
  archive_write_disk_set_options(writer.get(),
                                 ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  // Links in the target's own path (a linked home folder) are the user's:
  // resolve them, since the writer refuses to write through any link.
  std::error_code ec;
  // weakly_canonical resolves links only in the part of the path that exists, so a target not yet
  // created still gets an absolute, link-free prefix.
  auto root = std::filesystem::weakly_canonical(std::filesystem::absolute(target), ec);
  if (ec) return fail(os_error_text(ec));

  archive_entry* entry = nullptr;
  while (true) {
    int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // Results at ARCHIVE_WARN or above are carried on with; only worse ones stop the run.
    if (rc < ARCHIVE_WARN) return fail(error_text(reader.get()));

    auto rel = runtime_relative(archive_entry_pathname(entry));
    if (!rel) continue;
    const auto type = archive_entry_filetype(entry);
    // Hard link targets are archive names too, so they are mapped the same way and made absolute
    // under root; a target outside the runtime skips the entry.
    if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
      auto link_rel = runtime_relative(hardlink);
      if (!link_rel) continue;
      archive_entry_set_hardlink(entry, (root / *link_rel).c_str());
    } else if (type == AE_IFLNK) {
      const char* link = archive_entry_symlink(entry);
      if (link == nullptr || link[0] == '/') continue;
      std::vector<std::string> from;
      // A symlink's target is resolved from the link's own folder: for "bin/java" pointing to
      // "../lib/x", `from` is {"bin"} and the result "lib/x" stays inside. The link text itself is
      // written unchanged.
      for (const auto& part : rel->parent_path()) from.push_back(part.string());
      if (!contained(from, split(link))) continue;
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      continue;  // devices, fifos, sockets
    }
    archive_entry_set_pathname(entry, (root / *rel).c_str());
    // Masking with 0777 clears the set-user-ID, set-group-ID and sticky bits while keeping the
    // execute bits.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);

    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return fail(error_text(writer.get()));
    }
    // Only regular files with a size carry data; folders and links need just the header.
    if (type == AE_IFREG && archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      // Each block is written at the offset the reader reports for it; the loop ends on
      // ARCHIVE_EOF or on any error, which the check after the loop tells apart.
      while ((rc = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
          return fail(error_text(writer.get()));
        }
      }
      if (rc != ARCHIVE_EOF) return fail(error_text(reader.get()));
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return fail(error_text(writer.get()));
    }
  }
  // Closing lets the disk writer finish work it deferred, such as folder permissions, so a failure
  // here also fails the extraction.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return fail(error_text(writer.get()));
  return {};
}

}  // namespace vesko::java_manager
