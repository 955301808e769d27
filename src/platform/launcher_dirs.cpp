/*
 * Derives the launcher's folders by appending fixed names to the roaming application-data folder;
 * nothing is checked or created.
 */
#include "platform/launcher_dirs.hpp"

#include "platform/folders.hpp"

namespace vesko::platform {

Result<std::filesystem::path> launcher_data_dir(const Environment& env) {
  auto roaming = roaming_app_data_dir(env);
  // Any failure of the roaming lookup becomes kDataDirUnavailable and loses its own text; the two
  // functions below pass that error on unchanged.
  if (!roaming) return fail(kDataDirUnavailable);
  return *roaming / "vekso-launcher";
}

Result<std::filesystem::path> java_runtime_dir(const Environment& env) {
  auto data = launcher_data_dir(env);
  if (!data) return data;
  return *data / "runtimes" / "java-17";
}

Result<std::filesystem::path> default_instances_dir(const Environment& env) {
  auto data = launcher_data_dir(env);
  if (!data) return data;
  return *data / "instances";
}

}  // namespace vesko::platform
