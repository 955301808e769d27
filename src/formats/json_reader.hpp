// The JSON reader: one forward pass over a byte span, never backtracking.
// It knows the text rules (blanks, literals, numbers, strings, nesting
// budget, skipping of values nobody reads) and the failure texts with their
// failure points; the record engine (record_engine.hpp) and the untyped
// values (json_value.hpp) are built on it.
//
// Inside a document read, a failure is thrown as JsonReadError; the
// document's entry point, read_document(), catches it and gives a Result
// whose message is the rendered text. Nothing thrown here leaves this module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "formats/json_failure.hpp"

namespace vesko::formats {

// Text: the input is valid UTF-8 already (nothing is checked). Bytes: every
// string that is read (keys, values read by kind, strings described in a
// failure) must be valid UTF-8; strings inside skipped values are not checked.
enum class InputMode { text, bytes };

// A number as read: an unsigned integer when it is a non-negative integer
// that fits in 64 bits, a signed one when it is a negative integer that fits
// (never -0), else a double.
struct JsonNumber {
  enum class Kind { u64, i64, floating } kind = Kind::u64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;
};

class JsonReader {
 public:
  static constexpr int depth_budget = 128;

  JsonReader(std::string_view input, InputMode mode, bool track_path = false)
      : data_(input.data()),
        size_(input.size()),
        utf8_(mode == InputMode::bytes),
        track_path_(track_path) {}

  std::string_view input() const { return {data_, size_}; }
  std::size_t offset() const { return pos_; }

  // Skips blanks (space, tab, line feed, carriage return: nothing else) and
  // gives the next byte, or -1 at the end of the input. Consumes nothing.
  int peek() {
    while (pos_ < size_) {
      char c = data_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return static_cast<unsigned char>(c);
      ++pos_;
    }
    return -1;
  }
  void advance() { ++pos_; }

  // --- values by kind (each starts by skipping blanks) -----------------------
  // A JSON string into `out`; anything else is an invalid type against
  // `expected`.
  void read_string(std::string& out, std::string_view expected = "a string");
  bool read_bool();
  std::uint64_t read_u64();
  std::uint32_t read_u32();
  std::int32_t read_i32();
  // The literal null, when the value starts with "n" ("expected ident" for
  // any other spelling): true. Any other value is left unread: false.
  bool read_null();
  // Any JSON number, classified as JsonNumber says.
  JsonNumber read_number();
  // Checks the value for well-formedness and drops it; no recursion, no
  // depth limit.
  void skip_value();

  // --- containers --------------------------------------------------------------
  // Consumes the opening bracket or brace at the current position and takes
  // one unit of the depth budget ("recursion limit exceeded" on the 128th).
  void enter() {
    if (--depth_left_ == 0) fail(JsonFailureKind::syntax, "recursion limit exceeded", pos_ + 1);
    ++pos_;
  }
  void leave() { ++depth_left_; }
  // Object members: true when a member follows (positioned at its key's
  // quote); false after consuming the closing brace. `first` is true before
  // the first member.
  bool next_member(bool first);
  // Reads a member's key (escapes decoded) and the blanks after it. The view
  // stays valid until the next key is read.
  std::string_view read_key();
  // Blanks, then the colon.
  void read_colon();
  // Array elements: true when an element follows; false after consuming the
  // closing bracket.
  bool next_element(bool first);
  // After the last declared field of a record in array form: only blanks and
  // the closing bracket may follow.
  void finish_record_array();
  // After the top-level value: only blanks may follow.
  void finish_document();

  // --- failures ----------------------------------------------------------------
  [[noreturn]] void fail(JsonFailureKind kind, std::string message, std::size_t offset);
  // Reads or looks at the value at the current position to describe it, then
  // fails with "invalid type: <found>, expected <expected>".
  [[noreturn]] void fail_invalid_type(std::string_view expected);
  [[noreturn]] void fail_data(std::string message) {
    fail(JsonFailureKind::data, std::move(message), pos_);
  }

  // --- the path of keys and positions being read (only when tracked) ----------
  bool tracks_path() const { return track_path_; }
  void push_key(std::string_view key) {
    if (track_path_) path_.emplace_back(key);
  }
  void push_index(std::size_t index) {
    if (track_path_) push_index_segment(index);
  }
  void pop_path() {
    if (track_path_) path_.pop_back();
  }
  std::string path_text() const;

 private:
  std::string_view scan_string();  // at the opening quote
  void skip_string();
  void read_literal(std::string_view word);
  // Scans a number's grammar; gives whether it has a fraction or exponent.
  bool scan_number(bool skipping, bool& negative);
  std::uint32_t read_hex4(bool& eof);
  std::string describe_value_here();
  void push_index_segment(std::size_t index);

  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int depth_left_ = depth_budget;
  bool utf8_;
  bool track_path_;
  std::string scratch_;
  std::vector<std::string> path_;
};

// Reads one whole document with `read_value(JsonReader&)`, which gives the
// value; only blanks may follow it. A failure becomes the Result's message,
// rendered with line and column; `failure`, when given, receives the kind
// and the path too.
template <class T, class ReadValue>
Result<T> read_document(std::string_view input, InputMode mode, ReadValue&& read_value,
                        JsonReadFailure* failure = nullptr) {
  JsonReader reader(input, mode, failure != nullptr);
  try {
    Result<T> result(read_value(reader));
    reader.finish_document();
    return result;
  } catch (JsonReadError& error) {
    std::string text = render_failure(input, error.message, error.offset);
    if (failure != nullptr) *failure = JsonReadFailure{error.kind, text, reader.path_text()};
    return fail(std::move(text));
  }
}

// The found-value description of a string: the text in double quotes, with
// \" \\ \t \n \r \0 and \u{..} for other control and non-printing characters.
std::string describe_string(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace vesko::formats
