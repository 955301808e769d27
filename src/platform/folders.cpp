/*
 * Picks the data and temporary folders from environment variables, using a variable only when it
 * holds an absolute path.
 */
#include "platform/folders.hpp"

namespace vesko::platform {

namespace {

bool absolute_value(const std::optional<std::string>& value) {
  return value && !value->empty() && std::filesystem::path(*value).is_absolute();
}

}  // namespace

Result<std::filesystem::path> roaming_app_data_dir(const Environment& env) {
  // The XDG base directory rules: a relative $XDG_DATA_HOME is ignored.
  if (auto xdg = env.get("XDG_DATA_HOME"); absolute_value(xdg)) return std::filesystem::path(*xdg);
  if (auto home = env.get("HOME"); absolute_value(home)) {
    return std::filesystem::path(*home) / ".local" / "share";
  }
  // Reached when XDG_DATA_HOME and HOME are each unset, empty or relative.
  return fail("Could not determine the application data folder: HOME is not set");
}

std::filesystem::path temp_dir(const Environment& env) {
  if (auto tmp = env.get("TMPDIR"); absolute_value(tmp)) return std::filesystem::path(*tmp);
  // Used when TMPDIR is unset, empty or relative.
  return "/tmp";
}

}  // namespace vesko::platform
