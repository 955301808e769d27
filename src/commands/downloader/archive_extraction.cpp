/*
 * Extracts zip archives into a target folder through one shared loop, `extract`, which each public
 * routine steers with an `ExtractionRule`: whether a trailing backslash marks a folder, whether
 * folder entries are skipped, how a contained entry path maps to a path under the target, and
 * whether DLLs are also copied to the top. Entries are read in archive order. Each name is made
 * contained, then placed, and an entry that either step declines is skipped. Files are written
 * through `FileSink`, and folders are created through a per-call set so each is asked for once.
 * `count_jar_files` is separate: it only walks a folder tree.
 */
#include "commands/downloader/archive_extraction.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>

#include "archive/byte_streams.hpp"
#include "archive/zip_reader.hpp"
#include "commands/downloader/path_rules.hpp"
#include "core/os_error.hpp"
#include "platform/folder_walk.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using archive::Bytes;
using archive::ByteSink;
using archive::ZipEntryReader;
using archive::ZipReader;

// Writes a new or truncated file, with the process's default permissions.
class FileSink final : public ByteSink {
 public:
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status create(const fs::path& path) {
    // O_TRUNC cuts an existing file to zero instead of writing over its start, and mode 0666 is
    // narrowed by the process umask.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return fail(os_error_text(errno));
    return {};
  }

  // Loops because write may take fewer bytes than offered; EINTR retries, and a zero-byte write
  // becomes EIO so the loop cannot spin without progress.
  Status write(Bytes data) override {
    while (!data.empty()) {
      ssize_t put = ::write(fd_, data.data(), data.size());
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return fail(os_error_text(errno));
      if (put == 0) return fail(os_error_text(EIO));
      data = data.subspan(static_cast<std::size_t>(put));
    }
    return {};
  }

  // fd_ is reset before the close, so the destructor never closes the descriptor a second time,
  // even when close reports an error.
  Status close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(os_error_text(errno));
    return {};
  }

 private:
  int fd_ = -1;
};

// What sets the four routines apart.
struct ExtractionRule {
  bool backslash_marks_directory = false;  // the directory test also accepts a trailing "\"
  bool skip_directories = false;
  std::function<std::optional<fs::path>(const fs::path&)> place;  // contained path -> relative path
  bool copy_dlls_to_top = false;
};

// An empty name is never a folder. Example: "lib/" is a folder under every rule, while "lib\" is
// one only when backslash_marks_directory is set.
bool is_directory_entry(const std::string& name, const ExtractionRule& rule) {
  if (name.empty()) return false;
  return name.back() == '/' || (rule.backslash_marks_directory && name.back() == '\\');
}

// The folders this extraction has made or found, each asked for once.
using CreatedFolders = std::unordered_set<std::string>;

// Keyed by the native path string; create_directories also succeeds when the folder already
// exists, so found folders count as made.
Status create_folders(const fs::path& folder, CreatedFolders& created) {
  if (created.contains(folder.native())) return {};
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(os_error_text(error));
  created.insert(folder.native());
  return {};
}

// A DLL already at the top (flat equals written) is left alone. Example: target/win/x64/a.dll is
// copied to target/a.dll, replacing an earlier copy of that name.
Status copy_dll_to_top(const fs::path& written, const fs::path& target) {
  if (!is_dll_file_name(written)) return {};
  fs::path flat = target / written.filename();
  if (flat == written) return {};
  std::error_code error;
  fs::copy_file(written, flat, fs::copy_options::overwrite_existing, error);
  if (error) return fail(os_error_text(error));
  return {};
}

Status extract(const fs::path& archive, const fs::path& target, const ExtractionRule& rule) {
  Result<ZipReader> reader = ZipReader::open(archive);
  if (!reader) return std::move(reader).take_error();
  CreatedFolders folders_made;
  for (std::size_t index = 0; index < reader->entries().size(); ++index) {
    Result<ZipEntryReader> entry = reader->open_entry(index);
    if (!entry) return std::move(entry).take_error();
    const std::string& name = entry->entry().name;
    bool directory = is_directory_entry(name, rule);
    // Folders skipped here are still made when a file inside them is written, through its parent
    // folder below.
    if (directory && rule.skip_directories) continue;
    std::optional<fs::path> contained = contained_entry_path(name);
    // A name that contained_entry_path rejects is passed over, not treated as a failure.
    if (!contained) continue;
    std::optional<fs::path> relative = rule.place(*contained);
    if (!relative) continue;
    fs::path output = target / *relative;
    if (directory) {
      Status created = create_folders(output, folders_made);
      if (!created) return created;
      continue;
    }
    Status created = create_folders(output.parent_path(), folders_made);
    if (!created) return created;
    FileSink file;
    Status written = file.create(output);
    // Each step runs only when the one before it succeeded. A partly written file stays on disk
    // when a later step fails.
    if (written) written = entry->copy_to(file);
    if (written) written = file.close();
    if (!written) return written;
    // The copy runs only after the file is closed, so it sees the whole content.
    if (rule.copy_dlls_to_top) {
      Status copied = copy_dll_to_top(output, target);
      if (!copied) return copied;
    }
  }
  return {};
}

// Example: "jdk-17/bin/java" becomes "bin/java"; "jdk-17" or "release" alone leaves nothing and
// gives nullopt.
std::optional<fs::path> without_first_component(const fs::path& path) {
  fs::path rest;
  auto part = path.begin();
  if (part == path.end()) return std::nullopt;
  for (++part; part != path.end(); ++part) rest /= *part;
  if (rest.empty()) return std::nullopt;
  return rest;
}

std::optional<fs::path> as_is(const fs::path& path) {
  return path;
}

// The path that is_pack_managed_entry gives is checked once more by safe_relative_path before it
// is joined to the target.
std::optional<fs::path> pack_managed_place(const fs::path& path) {
  std::optional<fs::path> managed = is_pack_managed_entry(path);
  if (!managed) return std::nullopt;
  return safe_relative_path(managed->string());
}

std::optional<fs::path> mod_jar_place(const fs::path& path) {
  std::optional<fs::path> jar = mod_jar_relative_path(path);
  if (!jar) return std::nullopt;
  return safe_relative_path(jar->string());
}

}  // namespace

Status extract_runtime_archive(const fs::path& archive, const fs::path& target) {
  // Fields in declaration order: backslash_marks_directory, skip_directories, place,
  // copy_dlls_to_top.
  return extract(archive, target, {false, false, without_first_component, false});
}

Status extract_natives(const fs::path& archive, const fs::path& target) {
  return extract(archive, target, {false, false, as_is, true});
}

Status extract_modpack_archive(const fs::path& archive, const fs::path& target) {
  return extract(archive, target, {true, false, pack_managed_place, false});
}

Status extract_mod_jars(const fs::path& archive, const fs::path& target) {
  return extract(archive, target, {true, true, mod_jar_place, false});
}

// A folder that stat cannot reach gives 0 instead of a failure; only a failing walk is returned.
Result<std::uint64_t> count_jar_files(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::uint64_t{0};
  std::uint64_t count = 0;
  platform::FolderVisit visit;
  visit.on_file = [&](const fs::path& path) { count += path.extension() == ".jar"; };
  if (Status walked = platform::walk_folder_tree(folder, visit); !walked) {
    return std::move(walked).take_error();
  }
  return count;
}

}  // namespace vesko::downloader
