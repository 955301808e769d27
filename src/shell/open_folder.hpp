// The `open_folder` command: trims the path of Unicode white space, creates
// the folder with every missing parent, and hands it to the opener.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/opener.hpp"

namespace vesko::shell {

Status open_folder(Opener& opener, std::string_view path);

}  // namespace vesko::shell
