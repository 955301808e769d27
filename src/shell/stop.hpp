// Stops: unrecoverable start-up failures. A stop report (the message and the
// place where it arose) goes to standard error, and the process ends with
// exit code 101.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace vesko::shell {

inline constexpr int kStopExitCode = 101;

// Writes the stop report of the current thread.
void report_stop(std::string_view message,
                 std::source_location where = std::source_location::current());

// Reports and exits with 101 at once (no unwinding, nothing runs at exit).
[[noreturn]] void stop(std::string_view message,
                       std::source_location where = std::source_location::current());

// `text` as a quoted string: double quotes, with quotes, backslashes and
// control characters escaped ("a\"b\\c\n\u{1}").
std::string quoted_text(std::string_view text);

// Names the calling thread in stop reports ("main" for the main thread).
void set_thread_name(std::string name);

}  // namespace vesko::shell
