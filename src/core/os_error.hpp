// The operating system's own text for an error number ("No such file or
// directory"), which file and process failures report alone.
#pragma once

#include <string>
#include <system_error>

namespace vesko {

inline std::string os_error_text(int err) {
  return std::system_category().message(err);
}

}  // namespace vesko
