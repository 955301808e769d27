// The Windows Script Host, which runs the launcher's silent update script.
// The host is "wscript.exe", looked up on the search path; it is started
// hidden (no console window: CREATE_NO_WINDOW on Windows, a session of its
// own without a terminal elsewhere) and detached, so it outlives the
// launcher, which exits while the script is still waiting.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "platform/environment.hpp"

namespace vesko::platform {

inline constexpr const char* kScriptHostProgram = "wscript.exe";

// Starts the host with the arguments "//B" (batch mode: no prompts),
// "//Nologo" and `script`, and does not wait for it. Fails with the system's
// error text, "No such file or directory (os error 2)" when no host is on
// PATH (read from `env`).
Status start_hidden_script(const std::filesystem::path& script, const Environment& env);

}  // namespace vesko::platform
