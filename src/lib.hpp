// The launcher's start-up.
#pragma once

namespace vesko {

// Starts the launcher: the account state and auth bridge, the shell with its
// plugins, managed state and command table, the application context, then
// the window's event loop. Never returns: the process ends in the loop.
[[noreturn]] void run();

}  // namespace vesko
