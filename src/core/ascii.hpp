// ASCII-only case rules for names that come from outside (file names, loader
// names, skin models): letters A-Z and a-z alone change case; every other
// byte, UTF-8 included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace vesko::ascii {

inline char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

}  // namespace vesko::ascii
