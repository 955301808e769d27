// The launcher's start-up.
#pragma once

#include <functional>

#include "net/endpoints.hpp"

namespace vesko {

// Starts the launcher: the account state and auth bridge, the shell with its
// plugins, managed state and command table, the application context, then
// the window's event loop. Never returns: the process ends in the loop.
[[noreturn]] void run();

// `run`, telling `on_page_loaded` (on the main thread) each time the window's
// page has finished loading. For the start-up benchmark's probe build.
[[noreturn]] void run_observed(std::function<void()> on_page_loaded);

// `run_observed` with the launcher talking to `endpoints` instead of the
// production services: for test hosts that run it against loopback fakes.
[[noreturn]] void run_against(const net::Endpoints& endpoints,
                              std::function<void()> on_page_loaded);

}  // namespace vesko
