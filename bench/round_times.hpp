// Timing helpers shared by the benchmarks that time whole rounds themselves.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vesko::bench {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread so far, in seconds.
inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// "NAME min … median … max … ms" of the rounds' seconds.
inline void print_rounds(const char* name, std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  std::printf("%s min %.1f median %.1f max %.1f ms\n", name, seconds.front() * 1e3,
              seconds[seconds.size() / 2] * 1e3, seconds.back() * 1e3);
}

}  // namespace vesko::bench
