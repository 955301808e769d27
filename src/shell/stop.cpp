/*
 * Names threads for stop reports and writes those reports to standard error. stop writes the
 * report and then calls _exit, so no destructors or at-exit handlers run. quoted_text escapes text
 * for showing inside such messages.
 */
#include "shell/stop.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vesko::shell {

namespace {
// Each thread has its own copy, which stays empty, and so reports as "<unnamed>", until
// set_thread_name is called on that thread.
thread_local std::string current_thread_name;
}

void set_thread_name(std::string name) {
  current_thread_name = std::move(name);
}

void report_stop(std::string_view message, std::source_location where) {
  const std::string name = current_thread_name.empty() ? "<unnamed>" : current_thread_name;
  // For example, "thread 'main' panicked at src/a.cpp:12:5:" followed by the message on its own
  // line. %.*s is used because a string_view need not end in a NUL.
  std::fprintf(stderr, "thread '%s' panicked at %s:%u:%u:\n%.*s\n", name.c_str(), where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()),
               static_cast<int>(message.size()), message.data());
  // Flushed by hand, because _exit in stop does not flush stdio buffers.
  std::fflush(stderr);
}

void stop(std::string_view message, std::source_location where) {
  report_stop(message, where);
  _exit(kStopExitCode);
}

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  // Read as unsigned char, so bytes above 0x7f compare as large values instead of negative ones.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace vesko::shell
