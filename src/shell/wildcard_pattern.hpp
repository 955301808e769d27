// Wildcard patterns for window labels and opener addresses: "*" matches any
// run of characters ("/" included), "?" one character, "[abc]", "[a-z]" and
// "[!abc]" one character of (or not of) a class, "\x" the character x.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vesko::shell {

class WildcardPattern {
 public:
  // Fails on a malformed pattern (an unclosed "[" or a trailing "\").
  static Result<WildcardPattern> compile(std::string_view text);

  bool matches(std::string_view subject) const;
  const std::string& text() const { return text_; }

 private:
  struct Token {
    enum Kind { kLiteral, kAny, kStar, kClass } kind = kLiteral;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;
  };
  bool matches_from(size_t token, std::string_view subject) const;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace vesko::shell
