/*
 * Writes gzip-compressed tar archives in pax restricted format with libarchive. write_tar_gz turns
 * each TarEntry into a header, and adds data only for plain files. write_tar_gz_folder writes a
 * top folder entry, then walks each named path through add_folder_entry, which follows links,
 * recurses into folders and streams file contents in 64 KiB blocks. Both open through open_tar_gz
 * and close and free the archive at the end.
 */
#include "support/tar_gz_writer.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vesko::testing {
namespace {

// The gzip filter and format are set before the file is opened. If opening fails, the handle is
// freed before the throw.
archive* open_tar_gz(const std::filesystem::path& path) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
    archive_write_free(a);
    throw std::runtime_error("cannot write " + path.string());
  }
  return a;
}

}  // namespace

void write_tar_gz(const std::filesystem::path& path, const std::vector<TarEntry>& entries) {
  archive* a = open_tar_gz(path);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    // The mode is stored as the entry's permission bits.
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.kind) {
      case TarEntry::Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // Only file entries carry a size and data; directory and link entries are a header alone.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case TarEntry::Kind::directory:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case TarEntry::Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      case TarEntry::Kind::hardlink:
        // A hardlink is typed as a regular file that names its target. No size is set, and no data
        // follows it.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        break;
    }
    archive_write_header(a, entry);
    if (e.kind == TarEntry::Kind::file) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

namespace {

// Each child's name is its parent's name plus "/" plus its file name, so the whole tree sits under
// the top folder.
void add_folder_entry(archive* a, const std::filesystem::path& file, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Following links stores a link to a folder as a folder and a link to a file as that file's
  // contents. A path that cannot be resolved, such as a dangling link, is skipped entirely.
  const fs::file_status status = fs::status(file, ec);  // links followed
  if (ec) return;
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, name.c_str());
  // The mask keeps only the permission bits.
  archive_entry_set_perm(entry, static_cast<mode_t>(status.permissions() & fs::perms::mask));
  if (fs::is_directory(status)) {
    archive_entry_set_filetype(entry, AE_IFDIR);
    // The folder's own entry is written before its children. If the folder cannot be listed, ec is
    // set and it gets no children.
    archive_write_header(a, entry);
    archive_entry_free(entry);
    for (const auto& child : fs::directory_iterator(file, ec)) {
      add_folder_entry(a, child.path(), name + "/" + child.path().filename().string());
    }
    return;
  }
  std::ifstream in(file, std::ios::binary);
  const auto size = fs::file_size(file, ec);
  // Anything that is not a regular file after links are followed, or that cannot be opened or
  // sized, is dropped without a header.
  if (!fs::is_regular_file(status) || !in || ec) {
    archive_entry_free(entry);
    return;
  }
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(size));
  archive_write_header(a, entry);
  std::vector<char> buffer(1 << 16);
  // Full blocks pass the read test. The last, short read fails the stream but still has gcount
  // above zero, so its tail is written: 100 000 bytes go out as 65 536, then 34 464.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    archive_write_data(a, buffer.data(), static_cast<size_t>(in.gcount()));
  }
  archive_entry_free(entry);
}

}  // namespace

void write_tar_gz_folder(const std::filesystem::path& path, const std::filesystem::path& folder,
                         const std::string& top, const std::vector<std::string>& names) {
  archive* a = open_tar_gz(path);
  archive_entry* entry = archive_entry_new();
  // The top folder, with a trailing slash and mode 0755, comes first so every name sits beneath
  // it.
  archive_entry_set_pathname(entry, (top + "/").c_str());
  archive_entry_set_filetype(entry, AE_IFDIR);
  archive_entry_set_perm(entry, 0755);
  archive_write_header(a, entry);
  archive_entry_free(entry);
  // Each name is joined to `folder`. Names that do not exist are left out by add_folder_entry's
  // status check.
  for (const auto& name : names) add_folder_entry(a, folder / name, top + "/" + name);
  archive_write_close(a);
  archive_write_free(a);
}

}  // namespace vesko::testing
