// A failed JSON read: what went wrong, where, and of which kind. Readers
// report the byte offset only; line and column are computed when the failure
// is rendered ("<message> at line L column C").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesko::formats {

enum class JsonFailureKind {
  end_of_input,  // the four "EOF while parsing ..." texts
  syntax,        // not well-formed JSON, a broken limit, more than one value
  data,          // well-formed JSON that does not fit the record
};

// Thrown inside one document read and caught by the document's entry point
// (read_document); it never leaves this module.
struct JsonReadError {
  JsonFailureKind kind;
  std::string message;
  std::size_t offset;  // the failure point, in bytes from the start of the input
};

// The details of a failed read for callers that need more than the text.
struct JsonReadFailure {
  JsonFailureKind kind = JsonFailureKind::syntax;
  std::string text;  // rendered: message, " at line ", L, " column ", C
  // The path of keys and array positions whose value was being read when the
  // read failed ("nickname", "[0]", "user.id"); empty when the failure lies
  // around the values (missing or repeated key, malformed structure). Kept
  // only by readers that track it (the game auth bridge's request reader).
  std::string path;

  // The text with the path in front ("nickname: invalid type: ..."), or the
  // text alone when there is no path.
  std::string text_with_path() const { return path.empty() ? text : path + ": " + text; }
};

// "<message> at line L column C": L is 1 plus the line feeds before `offset`,
// C the bytes from the start of that line to `offset`.
std::string render_failure(std::string_view input, std::string_view message, std::size_t offset);

}  // namespace vesko::formats
