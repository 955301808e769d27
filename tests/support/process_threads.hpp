// The number of threads this process has now, read from /proc (0 when it
// cannot be read): for tests that check when threads start.
#pragma once

#include <fstream>
#include <string>

namespace vesko::testing {

inline int threads_in_process() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return 0;
}

}  // namespace vesko::testing
