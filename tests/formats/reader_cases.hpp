// Shared by the reader tables: every document reader as a function giving
// "OK" or the rendered failure text, and one table row.
#pragma once

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "formats/json.hpp"

namespace vesko::formats::testing_support {

template <class T>
std::string outcome(const Result<T>& result) {
  return result.ok() ? "OK" : result.error();
}

using Reader = std::function<std::string(std::string_view)>;

inline const Reader pack = [](std::string_view in) {
  return outcome(read_json<LauncherPack>(in, InputMode::bytes));
};
inline const Reader manifest = [](std::string_view in) {
  return outcome(parse_packs_manifest(in));
};
inline const Reader news = [](std::string_view in) { return outcome(parse_launcher_news(in)); };
inline const Reader installed = [](std::string_view in) {
  return outcome(read_installed_pack(in));
};
inline const Reader login = [](std::string_view in) { return outcome(read_login_response(in)); };
inline const Reader join_request = [](std::string_view in) {
  return outcome(read_join_token_request(in));
};
inline const Reader join_response = [](std::string_view in) {
  return outcome(read_join_token_response(in));
};
inline const Reader modrinth = [](std::string_view in) {
  return outcome(parse_modrinth_versions(in));
};
inline const Reader assets = [](std::string_view in) { return outcome(parse_asset_index(in)); };
inline const Reader untyped = [](std::string_view in) { return outcome(parse_value(in)); };

struct Case {
  std::string name;
  const Reader* reader;
  std::string input;
  // "OK", or the failure text; a text without a position fails at the input's end.
  std::string expected;
};

// Shows a row by its name in test output, not as raw bytes.
inline void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

inline std::string expected_outcome(const Case& c) {
  if (c.expected == "OK" || c.expected.find(" at line ") != std::string::npos) return c.expected;
  return c.expected + " at line 1 column " + std::to_string(c.input.size());
}

// A test name from a row's name.
inline std::string case_name(const std::string& name) {
  std::string out;
  for (char ch : name) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return out;
}

}  // namespace vesko::formats::testing_support
