// The context thread: builds the application context on a thread with an
// 8 MiB stack while the main thread waits for it.
#pragma once

#include <optional>

#include "shell/app_context.hpp"

namespace vesko::shell {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// The thread's body: builds the context once. A failed build is a stop of
// this thread: its report goes to standard error and no context comes back.
std::optional<AppContext> app_context_thread_body(FrontendAssets assets,
                                                  const ContextInputs& inputs = {});

// Runs the body on its own 8 MiB thread and waits for it. Ends the process
// with exit code 101 when the thread cannot start or ends without a context.
AppContext build_context_on_thread(FrontendAssets assets, const ContextInputs& inputs = {});

}  // namespace vesko::shell
