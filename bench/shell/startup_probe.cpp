// The launcher as built, printing the monotonic clock (nanoseconds) when its
// page has finished loading: the start-up benchmark's measuring point.
#include <time.h>

#include <cstdio>

#include "lib.hpp"

int main() {
  vesko::run_observed([] {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("load-finished %lld\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
  });
}
