// Runs work that, when broken, never ends (a loop that waits for a transfer
// that was never started, a walk round a link cycle): past the deadline the
// test executable reports the hang and exits with a failure instead of
// waiting for the test runner's own time-out.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

namespace vesko::testing {

inline void finish_within(std::chrono::seconds deadline, const char* what,
                          const std::function<void()>& work) {
  auto run = std::async(std::launch::async, work);
  if (run.wait_for(deadline) == std::future_status::ready) return run.get();
  std::fprintf(stderr, "Failure: %s did not finish within %lld s\n", what,
               static_cast<long long>(deadline.count()));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace vesko::testing
