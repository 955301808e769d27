/*
 * Finds the script host on PATH and hands it to start_detached, which inherits the launcher's
 * environment and working folder.
 */
#include "platform/script_host.hpp"

#include <cerrno>

#include "core/os_error.hpp"
#include "platform/process.hpp"
#include "platform/program_search.hpp"

namespace vesko::platform {

Status start_hidden_script(const std::filesystem::path& script, const Environment& env) {
  auto host = find_program_in_path(kScriptHostProgram, env);
  // A host missing from PATH is reported with ENOENT's text.
  if (!host) return fail(os_error_text(ENOENT));
  return start_detached(ProcessSpec{*host, {"//B", "//Nologo", script.string()}, {}, {}});
}

}  // namespace vesko::platform
