// Hands work to the GTK main thread from any thread.
#pragma once

#include <functional>

namespace vesko::shell {

// Runs `fn` on the main loop's thread (later, even when called from it).
void run_on_main(std::function<void()> fn);

}  // namespace vesko::shell
