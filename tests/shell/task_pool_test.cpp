// The shell's runtime: command workers and the blocking pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "shell/task_pool.hpp"
#include "support/process_threads.hpp"

namespace vesko::shell {
namespace {

// Constructing a Runtime must not add a thread to the process; the first spawn must still run its
// task within five seconds.
TEST(Runtime, StartsNoThreadBeforeItsFirstTask) {
  const int before = testing::threads_in_process();
  Runtime runtime;
  EXPECT_EQ(testing::threads_in_process(), before);
  std::promise<void> ran;
  // The task sets the promise, so the future below turns ready only once a thread has actually run
  // it.
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// More blocking tasks are parked than the machine has cores (at least 4, plus 2; e.g. 8 cores give
// 10), yet one more blocking task must still run.
TEST(Runtime, MoreBlockedTasksThanWorkersDelayNoOther) {
  Runtime runtime;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  const unsigned blocked = std::max(4u, std::thread::hardware_concurrency()) + 2;
  for (unsigned i = 0; i < blocked; ++i) runtime.spawn_blocking([gate] { gate.wait(); });
  std::promise<void> ran;
  runtime.spawn_blocking([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Opening the gate lets every parked task return.
  release.set_value();
}

}  // namespace
}  // namespace vesko::shell
