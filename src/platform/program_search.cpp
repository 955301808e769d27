/*
 * Walks PATH's colon-separated entries in order and answers the first candidate that is a regular
 * file the user may execute.
 */
#include "platform/program_search.hpp"

#include <unistd.h>

#include <string>

namespace vesko::platform {

std::optional<std::filesystem::path> find_program_in_path(std::string_view name,
                                                          const Environment& env) {
  auto path_var = env.get("PATH");
  // An unset PATH or an empty name finds nothing.
  if (!path_var || name.empty()) return std::nullopt;
  std::string_view rest = *path_var;
  while (true) {
    auto colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    // With PATH "/usr/bin::/bin", the empty middle entry is skipped, so "/usr/bin/name" is tried
    // and then "/bin/name".
    if (!folder.empty()) {
      std::filesystem::path candidate = std::filesystem::path(folder) / name;
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace vesko::platform
