/*
 * Walks UTF-8 text one sequence at a time, with `valid_sequence_length` as the single validity
 * check. `decode_lossy` replaces each ill-formed part with U+FFFD. `prefix` counts characters,
 * taking a stray byte as one character. `trim_white_space` strips Unicode White_Space from both
 * ends and stops at the first byte that is not a valid white-space character.
 */
#include "core/utf8.hpp"

#include <cstdint>

namespace vesko::utf8 {
namespace {

// Length of the valid sequence at the start of `s`, or 0 when it is invalid.
std::size_t valid_sequence_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  std::uint32_t min = 0;
  // 0xC0 and 0xC1 can only begin overlong two-byte forms, so they are rejected as lead bytes, as
  // are bare continuation bytes 0x80-0xBF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  std::uint32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and UTF-16
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Decodes the valid character at the start of `s` (length `len`).
std::uint32_t code_point(std::string_view s, std::size_t len) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (len == 1) return b0;
  // Assumes the sequence was already validated; nothing is checked here.
  std::uint32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

bool is_white_space(std::uint32_t cp) {
  // The Unicode White_Space set, including NEL, NBSP and the line and paragraph separators.
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::size_t sequence_length_or_one(std::string_view s) {
  const std::size_t len = valid_sequence_length(s);
  // Lets `prefix` step over an invalid byte as one character instead of stalling.
  return len == 0 ? 1 : len;
}

// Length of the longest start of `s` that could still begin a valid sequence
// (at least 1): the bytes one U+FFFD replaces.
std::size_t invalid_prefix_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
  } else {
    return 1;
  }
  std::size_t i = 1;
  for (; i < len && i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    unsigned char lo = 0x80, hi = 0xBF;
    // The narrowed second-byte ranges are the ones that exclude overlongs, surrogates and values
    // beyond U+10FFFF.
    if (i == 1) {
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    // "E0 80" stops at i = 1, so E0 and 80 each become a U+FFFD; a truncated "E2 82" at the end
    // gives i = 2 and a single U+FFFD.
    if (b < lo || b > hi) break;
  }
  return i;
}

}  // namespace

std::string decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t len = valid_sequence_length(bytes);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // At least one byte is always removed, so the loop ends.
      bytes.remove_prefix(invalid_prefix_length(bytes));
    } else {
      out.append(bytes.substr(0, len));
      bytes.remove_prefix(len);
    }
  }
  return out;
}

std::string_view prefix(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    pos += sequence_length_or_one(text.substr(pos));
  }
  return text.substr(0, pos);
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t len = valid_sequence_length(text);
    // An invalid sequence at the front stops trimming as well.
    if (len == 0 || !is_white_space(code_point(text, len))) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    // Find the start of the last character.
    std::size_t start = text.size() - 1;
    // Backs up over at most three continuation bytes, since the last character is at most four
    // bytes long.
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const std::string_view last = text.substr(start);
    const std::size_t len = valid_sequence_length(last);
    // The bytes from `start` must form exactly one valid sequence; a stray trailing continuation
    // byte stops the trim. U+3000 (E3 80 80) at the end is found and removed.
    if (len != last.size() || !is_white_space(code_point(last, len))) break;
    text.remove_suffix(len);
  }
  return text;
}

}  // namespace vesko::utf8
