// Writing a whole file and creating folders with the system's own calls:
// failures come back as the system's text, never as a thrown error. New files
// are created with the mode the user's umask leaves, like any other file the
// launcher writes; a file that replace_file replaces keeps its mode.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace vesko::platform {

// Creates or replaces the file at `path` with `bytes`, in place.
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Replaces whatever stands at `path` (a file, or a link, never what a link
// points to) with a file holding `bytes`. The bytes go to a temporary name
// beside it that no other write shares, which is then renamed over `path`:
// a process killed part way or a full disk leaves the old file whole, and
// two writers never mix their bytes. A failed write removes its temporary.
// The new file takes the permission bits of the file it replaces (a link is
// replaced by a new file). A name up to the longest the system allows works
// as with write_whole_file: the temporary's name is shortened to fit.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

// The start of `file_name` that fits in one name of the system's longest
// length with `reserved` more bytes beside it, cut between characters: what
// a temporary name beside a file keeps of the file's own name.
std::string_view name_cut_to_fit(std::string_view file_name, std::size_t reserved);

// Creates the folder and its missing parents.
Status create_folders(const std::filesystem::path& dir);

}  // namespace vesko::platform
