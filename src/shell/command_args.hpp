// Decodes a command's named arguments from the page's JSON object, by key and
// kind, in table order: the first failure is the one reported, later reads
// give empty values. No GTK here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/json_value.hpp"

namespace vesko::shell {

class ArgReader {
 public:
  ArgReader(const formats::Value& args, std::string_view command)
      : args_(args), command_(command) {}

  // A JSON string ("" included); missing, null or another type fails.
  std::string required_string(std::string_view key);
  // Missing or null: none; a JSON string: that string; another type fails.
  std::optional<std::string> optional_string(std::string_view key);
  // As required_string and optional_string, for a path: one that holds a
  // NUL fails, since the system would read it only up to the NUL and work
  // on another path than the one given.
  std::string required_path(std::string_view key);
  std::optional<std::string> optional_path(std::string_view key);
  // Missing or null: none; a plain integer 0..4294967295; anything else fails.
  std::optional<uint32_t> optional_u32(std::string_view key);

  bool failed() const { return error_.has_value(); }
  Error error() const { return Error{*error_}; }

 private:
  // The value under `key`, null when missing; fails when args is no object.
  const formats::Value* lookup(std::string_view key, bool& missing);
  void fail_with(std::string_view key, const std::string& cause);
  void check_path(std::string_view key, std::string_view path);

  const formats::Value& args_;
  std::string command_;
  std::optional<std::string> error_;
};

// The cause given when a path argument holds a NUL.
inline constexpr std::string_view kNulInPath = "the path holds a NUL character";

// "a string", "null", "integer `-1`", ... for failure texts.
std::string describe_json(const formats::Value& value);

}  // namespace vesko::shell
