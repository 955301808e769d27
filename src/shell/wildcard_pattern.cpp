/*
 * Compiles a wildcard pattern into tokens once, then matches subjects against those tokens by
 * recursion. compile walks the text left to right and turns each character, escape or bracket
 * class into one token. It fails on a trailing backslash or an unclosed class. matches_from
 * consumes one subject character per non-star token. At a star it tries every remaining suffix
 * against the rest of the tokens. The whole subject must be used up for a match.
 */
#include "shell/wildcard_pattern.hpp"

namespace vesko::shell {

Result<WildcardPattern> WildcardPattern::compile(std::string_view text) {
  WildcardPattern pattern;
  pattern.text_ = std::string(text);
  for (size_t i = 0; i < text.size(); ++i) {
    Token token;
    token.kind = Token::kLiteral;
    const char c = text[i];
    if (c == '*') {
      token.kind = Token::kStar;
    } else if (c == '?') {
      token.kind = Token::kAny;
    } else if (c == '\\') {
      // The backslash is skipped and the next character becomes a literal, even '*', '?' or '['.
      if (++i == text.size()) {
        return fail("invalid pattern `" + std::string(text) + "`: dangling escape");
      }
      token.literal = text[i];
    } else if (c == '[') {
      token.kind = Token::kClass;
      size_t j = i + 1;
      if (j < text.size() && text[j] == '!') {
        token.negated = true;
        ++j;
      }
      bool closed = false;
      // A ']' right after "[" or "[!" is a member rather than the end, so "[]a]" matches ']' or
      // 'a'.
      for (bool first = true; j < text.size(); first = false) {
        if (text[j] == ']' && !first) {
          closed = true;
          break;
        }
        char low = text[j], high = text[j];
        // A range needs a character after '-' that is not ']'. So "[a-]" holds 'a' and '-' as
        // single members.
        if (j + 2 < text.size() && text[j + 1] == '-' && text[j + 2] != ']') {
          high = text[j + 2];
          j += 2;
        }
        token.ranges.emplace_back(low, high);
        ++j;
      }
      if (!closed) {
        return fail("invalid pattern `" + std::string(text) + "`: unclosed character class");
      }
      // i now points at the closing ']', and the loop's ++i steps past it.
      i = j;
    } else {
      token.literal = c;
    }
    pattern.tokens_.push_back(std::move(token));
  }
  return pattern;
}

bool WildcardPattern::matches(std::string_view subject) const {
  return matches_from(0, subject);
}

bool WildcardPattern::matches_from(size_t t, std::string_view s) const {
  for (; t < tokens_.size(); ++t) {
    const Token& token = tokens_[t];
    if (token.kind == Token::kStar) {
      // Collapse runs of stars, then try every split point.
      while (t + 1 < tokens_.size() && tokens_[t + 1].kind == Token::kStar) ++t;
      // A trailing star matches whatever is left, including nothing.
      if (t + 1 == tokens_.size()) return true;
      // skip goes up to s.size(), so the star can also take the entire remaining subject.
      for (size_t skip = 0; skip <= s.size(); ++skip) {
        if (matches_from(t + 1, s.substr(skip))) return true;
      }
      return false;
    }
    if (s.empty()) return false;
    const char c = s.front();
    switch (token.kind) {
      case Token::kLiteral:
        if (c != token.literal) return false;
        break;
      case Token::kAny:
        break;
      case Token::kClass: {
        bool in = false;
        for (auto [low, high] : token.ranges) in = in || (c >= low && c <= high);
        // in == negated rejects both a non-member of a plain class and a member of a negated one.
        if (in == token.negated) return false;
        break;
      }
      case Token::kStar:
        break;
    }
    s.remove_prefix(1);
  }
  // All tokens are used up; any subject left over means no match.
  return s.empty();
}

}  // namespace vesko::shell
