/*
 * Appends JSON text to one caller-owned string. has_member_ keeps one flag per open container
 * saying whether it already has an entry. That flag decides the commas and, in pretty style, the
 * indentation of two spaces per open level. key sets after_key_, so the value that follows gets no
 * comma and no line break.
 */
#include "formats/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "formats/json_number.hpp"

namespace vesko::formats {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes written as they are
  for (std::size_t k = 0; k < text.size(); ++k) {
    auto b = static_cast<unsigned char>(text[k]);
    if (b >= 0x20 && b != '"' && b != '\\') continue;
    out.append(text, plain, k - plain);
    plain = k + 1;
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
  }
  out.append(text, plain);
  out += '"';
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_member_.empty()) return;  // the document's value
  // An array element.
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (pretty_) {
    out_ += '\n';
    out_.append(2 * has_member_.size(), ' ');
  }
}

// Call only inside an open object, because has_member_.back() needs a non-empty stack.
void JsonWriter::key(std::string_view name) {
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (pretty_) {
    out_ += '\n';
    out_.append(2 * has_member_.size(), ' ');
  }
  append_json_string(out_, name);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  has_member_.push_back(false);
}

void JsonWriter::close(char bracket) {
  bool had_member = has_member_.back();
  has_member_.pop_back();
  // In pretty style a closing bracket goes on its own line at the parent's indentation. An empty
  // container closes straight after opening, as [] or {}.
  if (pretty_ && had_member) {
    out_ += '\n';
    out_.append(2 * has_member_.size(), ' ');
  }
  out_ += bracket;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::u64(std::uint64_t value) {
  before_value();
  // 24 bytes hold the longest output, 20 characters, so to_chars cannot run out of room and ec can
  // be ignored.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::i64(std::int64_t value) {
  before_value();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::floating(double value) {
  before_value();
  if (!std::isfinite(value)) {
    out_ += "null";  // JSON has no infinity or NaN
    return;
  }
  append_double(out_, value);
}

}  // namespace vesko::formats
