/*
 * Reads each named argument by key and kind from the page's args object and keeps only the first
 * failure. After a failure every read returns an empty value at once, so a command can read all
 * its keys and then test failed() a single time. Failure texts name the key and the command and
 * describe the offending JSON value through describe_json.
 */
#include "shell/command_args.hpp"

namespace vesko::shell {

using formats::Value;

std::string describe_json(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::null:
      return "null";
    case Value::Kind::boolean:
      return std::string("boolean `") + (*value.get_if<bool>() ? "true" : "false") + "`";
    case Value::Kind::u64:
      return "integer `" + std::to_string(*value.get_if<uint64_t>()) + "`";
    case Value::Kind::i64:
      return "integer `" + std::to_string(*value.get_if<int64_t>()) + "`";
    case Value::Kind::floating:
      return "floating point `" + formats::write_compact(value) + "`";
    // A string is written back compactly, so the quoted, escaped text follows "string ". Arrays
    // and objects are never expanded.
    case Value::Kind::string:
      return "string " + formats::write_compact(value);
    case Value::Kind::array:
      return "a sequence";
    case Value::Kind::object:
      return "a map";
  }
  // Reached only for a kind outside the enumeration.
  return "a value";
}

void ArgReader::fail_with(std::string_view key, const std::string& cause) {
  if (!error_) {
    // Gives, for example, "invalid args `path` for command `open_folder`: the key is missing".
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + cause;
  }
}

const Value* ArgReader::lookup(std::string_view key, bool& missing) {
  missing = false;
  // A non-object args fails every key in the same way and leaves missing false, so callers test
  // failed() before they test missing.
  if (args_.get_if<Value::Object>() == nullptr) {
    fail_with(key, "command arguments must be a JSON object, found " + describe_json(args_));
    return nullptr;
  }
  const Value* value = args_.find(key);
  missing = value == nullptr;
  return value;
}

std::string ArgReader::required_string(std::string_view key) {
  if (failed()) return {};
  bool missing = false;
  const Value* value = lookup(key, missing);
  if (failed()) return {};
  if (missing) {
    fail_with(key, "the key is missing");
    return {};
  }
  if (const auto* text = value->get_if<std::string>()) return *text;
  fail_with(key, "invalid type: " + describe_json(*value) + ", expected a string");
  return {};
}

std::optional<std::string> ArgReader::optional_string(std::string_view key) {
  if (failed()) return std::nullopt;
  bool missing = false;
  const Value* value = lookup(key, missing);
  // Null counts as absent, so {"x": null} gives none without failing.
  if (failed() || missing || value->is_null()) return std::nullopt;
  if (const auto* text = value->get_if<std::string>()) return *text;
  fail_with(key, "invalid type: " + describe_json(*value) + ", expected a string");
  return std::nullopt;
}

void ArgReader::check_path(std::string_view key, std::string_view path) {
  // Only an embedded NUL fails here; an empty path passes.
  if (path.find('\0') != std::string_view::npos) fail_with(key, std::string(kNulInPath));
}

std::string ArgReader::required_path(std::string_view key) {
  std::string path = required_string(key);
  check_path(key, path);
  // On failure the path is dropped, so a partly valid value never reaches the command.
  return failed() ? std::string() : path;
}

std::optional<std::string> ArgReader::optional_path(std::string_view key) {
  std::optional<std::string> path = optional_string(key);
  if (path) check_path(key, *path);
  return failed() ? std::nullopt : path;
}

std::optional<uint32_t> ArgReader::optional_u32(std::string_view key) {
  if (failed()) return std::nullopt;
  bool missing = false;
  const Value* value = lookup(key, missing);
  if (failed() || missing || value->is_null()) return std::nullopt;
  if (const auto* n = value->get_if<uint64_t>()) {
    // 4294967295 passes; 4294967296 fails as an invalid value.
    if (*n <= UINT32_MAX) return static_cast<uint32_t>(*n);
    fail_with(key, "invalid value: " + describe_json(*value) + ", expected u32");
    return std::nullopt;
  }
  // A negative integer such as -1 has the right type but a wrong value. Floats, strings and the
  // other kinds are the wrong type.
  if (value->kind() == Value::Kind::i64) {
    fail_with(key, "invalid value: " + describe_json(*value) + ", expected u32");
  } else {
    fail_with(key, "invalid type: " + describe_json(*value) + ", expected u32");
  }
  return std::nullopt;
}

}  // namespace vesko::shell
