// Folders only the current user may use, made inside a folder that every user
// may write to (the shared temporary folder on Linux). Another user could
// otherwise create the folder first, or a link in its place, and swap the
// files the launcher later runs.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace vesko::platform {

// Creates `folder` with mode 0700 (its missing parents as usual). A folder
// already there must be a real folder, not a link, owned by the current
// user; its mode is then narrowed to 0700. Fails with the system's text when
// it cannot be created, or with a text naming the folder when it is refused.
Status ensure_private_folder(const std::filesystem::path& folder);

}  // namespace vesko::platform
