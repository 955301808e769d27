/*
 * Looks up variables in the process environment or in a held map; an unset variable gives nullopt
 * either way.
 */
#include "platform/environment.hpp"

#include <cstdlib>

namespace vesko::platform {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

const ProcessEnvironment& ProcessEnvironment::instance() {
  static const ProcessEnvironment env;
  return env;
}

std::optional<std::string> MapEnvironment::get(std::string_view name) const {
  // The transparent std::less<> lets a string_view name be found without building a std::string.
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vesko::platform
