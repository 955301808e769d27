// Timing helpers shared by the benchmarks that time whole rounds themselves:
// CPU clocks, the turning order of the sides within a round, and the
// min/median/max lines every benchmark prints.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace vesko::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the calling thread so far, in seconds.
inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// User and system time of RUSAGE_SELF (every thread of this process) or
// RUSAGE_CHILDREN (every child reaped so far), in seconds.
inline double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The order of `sides` sides in round `round`: the first side moves one place
// each round, so every side runs first, second, ... equally often.
inline std::vector<std::size_t> turning_order(int round, std::size_t sides) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < sides; ++i) order.push_back((round + i) % sides);
  return order;
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// "NAME min … median … max … ms" of the rounds' seconds.
inline void print_rounds(const char* name, const std::vector<double>& seconds) {
  const Spread s = spread(seconds);
  std::printf("%s min %.1f median %.1f max %.1f ms\n", name, s.min * 1e3, s.median * 1e3,
              s.max * 1e3);
}

// One side of a comparison: its wall and CPU seconds, one entry per round.
struct Side {
  std::string name;
  std::vector<double> wall, cpu;

  void add(double wall_seconds, double cpu_seconds) {
    wall.push_back(wall_seconds);
    cpu.push_back(cpu_seconds);
  }
  // "NAME wall min/median/max ms | cpu min/median/max ms"
  void print(int width = 34) const {
    const Spread w = spread(wall);
    const Spread c = spread(cpu);
    std::printf("%-*s wall %9.1f /%9.1f /%9.1f ms | cpu %9.1f /%9.1f /%9.1f ms\n", width,
                name.c_str(), w.min * 1e3, w.median * 1e3, w.max * 1e3, c.min * 1e3, c.median * 1e3,
                c.max * 1e3);
  }
};

// The per-round ratios of `ours` to `reference` (wall time of the same round).
inline std::vector<double> round_ratios(const Side& ours, const Side& reference) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.wall.size() && i < reference.wall.size(); ++i)
    ratios.push_back(ours.wall[i] / reference.wall[i]);
  return ratios;
}

// Prints "LABEL per-round wall ratio min/median/max (target <= GOAL): met"
// and tells whether the median meets the goal.
inline bool print_ratio(const std::string& label, const std::vector<double>& ratios, double goal) {
  const Spread r = spread(ratios);
  const bool met = r.median <= goal;
  std::printf("%s: per-round wall ratio min %.3f median %.3f max %.3f (target <= %.2f): %s\n",
              label.c_str(), r.min, r.median, r.max, goal, met ? "met" : "NOT met");
  return met;
}

}  // namespace vesko::bench
