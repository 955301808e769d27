// The JSON writer: appends to one output text, compact (no blanks, no line
// breaks) or pretty (two-space indentation; a line feed before every member,
// none after the document). Strings are written byte for byte except the
// quote, the backslash and bytes 0x00-0x1F, which are escaped; nothing is
// validated, so writing never fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::formats {

class JsonWriter {
 public:
  enum class Style { compact, pretty };
  explicit JsonWriter(std::string& out, Style style = Style::compact)
      : out_(out), pretty_(style == Style::pretty) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // The key of the next object member; its value follows.
  void key(std::string_view name);

  void string(std::string_view text);
  void boolean(bool value);
  void null();
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void floating(double value);

 private:
  void open(char bracket);
  void close(char bracket);
  void before_value();

  std::string& out_;
  bool pretty_;
  bool after_key_ = false;
  std::vector<bool> has_member_;  // per open object or array
};

// Appends `text` as a JSON string with the writer's escapes.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vesko::formats
