/*
 * Gathers several start-up pieces: text quoting and the stop report, type-keyed managed state, and
 * the task runtime's thread behaviour. The runtime must start no thread until its first task. A
 * blocking task must still run when more blocking tasks than the hardware thread count are stuck
 * waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "shell/managed_state.hpp"
#include "shell/stop.hpp"
#include "shell/task_pool.hpp"
#include "support/process_threads.hpp"

namespace vesko::shell {
namespace {

TEST(Stop, QuotedEscapesQuotesBackslashesAndControls) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"c:\\x", "\"c:\\\\x\""},
      {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
      {std::string("nul\0", 4), "\"nul\\0\""},
      {"\x01\x7f", "\"\\u{1}\\u{7f}\""},
      {"Кириллица", "\"Кириллица\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(quoted_text(in), out);
}

// The death test runs the block in a child process. The child must exit with 101 and print "thread
// 'main' panicked at <location>:" followed by the message on the next line.
TEST(StopDeathTest, StopWritesItsReportAndExits101) {
  EXPECT_EXIT(
      {
        set_thread_name("main");
        stop("could not start launcher auth bridge: " + quoted_text("Could not start: x"));
      },
      ::testing::ExitedWithCode(101),
      "thread 'main' panicked at .*:\ncould not start launcher auth bridge: \"Could not start: "
      "x\"");
}

TEST(ManagedState, LooksUpByTypeAndRefusesADuplicate) {
  struct Port {
    int value;
  };
  ManagedState state;
  EXPECT_EQ(state.get<Port>(), nullptr);
  ASSERT_TRUE(state.manage(Port{7}).ok());
  ASSERT_TRUE(state.manage(std::string("nonce")).ok());
  EXPECT_EQ(state.get<Port>()->value, 7);
  EXPECT_EQ(*state.get<std::string>(), "nonce");
  Status again = state.manage(Port{8});
  EXPECT_FALSE(again.ok());
  EXPECT_NE(again.error().find("already being managed"), std::string::npos);
  EXPECT_EQ(state.get<Port>()->value, 7);
}

TEST(Runtime, StartsNoThreadBeforeItsFirstTask) {
  // Constructing a Runtime must not change the process's thread count; the spawned task must then
  // run within 5 s.
  const int before = testing::threads_in_process();
  Runtime runtime;
  EXPECT_EQ(testing::threads_in_process(), before);
  std::promise<void> ran;
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(Runtime, MoreBlockedTasksThanWorkersDelayNoOther) {
  Runtime runtime;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // This is more blocked tasks than max(4, hardware threads). With 8 hardware threads, 10 tasks
  // wait on the gate, and the next task must still run before the gate opens.
  const unsigned blocked = std::max(4u, std::thread::hardware_concurrency()) + 2;
  for (unsigned i = 0; i < blocked; ++i) runtime.spawn_blocking([gate] { gate.wait(); });
  std::promise<void> ran;
  runtime.spawn_blocking([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // The gate is opened before the runtime leaves scope, so the blocked tasks can finish.
  release.set_value();
}

}  // namespace
}  // namespace vesko::shell
