/*
 * Tests TaskPool with threads counted across the whole process. A throwing task leaves the pool
 * running, threads start only when all existing ones are busy and stop at the maximum, and
 * shutdown ends them. Tasks block on a shared future gate so the test controls when threads are
 * busy.
 */
#include "core/task_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "support/process_threads.hpp"

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::threads_in_process;

TEST(TaskPool, AThrowingTaskDoesNotStopThePool) {
  // With one thread, the second task can only run if that thread outlived the first task's
  // exception.
  TaskPool pool("test", 1, 1);
  pool.post([] { throw std::runtime_error("boom"); });
  std::promise<int> done;
  pool.post([&] { done.set_value(1); });
  auto f = done.get_future();
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
}

TEST(TaskPool, StartsAThreadOnlyWhenEveryThreadIsBusyAndUpToItsMaximum) {
  const int before = threads_in_process();
  TaskPool pool("growing", 0, 2);
  EXPECT_EQ(threads_in_process(), before);  // nothing to do: no thread
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::promise<void> first, second;
  pool.post([&, gate] {
    first.set_value();
    gate.wait();
  });
  ASSERT_EQ(first.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(threads_in_process(), before + 1);
  // The first thread is busy: a second task gets a thread of its own.
  pool.post([&, gate] {
    second.set_value();
    gate.wait();
  });
  ASSERT_EQ(second.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(threads_in_process(), before + 2);
  // At the maximum, a third waits for a free thread.
  std::promise<void> third;
  pool.post([&] { third.set_value(); });
  auto ran = third.get_future();
  // A short wait that times out shows the third task is queued rather than given a new thread.
  EXPECT_EQ(ran.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(threads_in_process(), before + 2);
  release.set_value();
  EXPECT_EQ(ran.wait_for(5s), std::future_status::ready);
  pool.shutdown();
  // After shutdown the process is back to the thread count it had before the pool.
  EXPECT_EQ(threads_in_process(), before);
}

TEST(TaskPool, BlockingPoolGrowsSoABlockedTaskDelaysNoOther) {
  TaskPool pool("blocking", 0, 8);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // The first task holds its thread until released, so the second one runs only because the pool
  // started another thread.
  pool.post([gate] { gate.wait(); });
  std::promise<void> ran;
  pool.post([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
}

}  // namespace
}  // namespace vesko
