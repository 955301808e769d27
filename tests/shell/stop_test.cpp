// The stop report of an unrecoverable start-up failure.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "shell/stop.hpp"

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

// Runs in a child process, which must exit with 101 after printing the panic line with the thread
// name, the location and then the message.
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

}  // namespace
}  // namespace vesko::shell
