// The one form in which operating-system errors reach a message: the
// system's own text followed by " (os error N)", e.g.
// "No such file or directory (os error 2)".
#pragma once

#include <string>
#include <system_error>

namespace vesko {

inline std::string os_error_text(int err) {
  return std::system_category().message(err) + " (os error " + std::to_string(err) + ")";
}

// For std::filesystem and other std::error_code results: errno-based codes
// take the same form; any other category keeps its own text.
inline std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
    return os_error_text(ec.value());
  }
  return ec.message();
}

}  // namespace vesko
