// Small UTF-8 helpers for texts that come from outside: lossy decoding of
// bytes, a prefix counted in characters (Unicode scalar values) and trimming
// of Unicode white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesko::utf8 {

// The bytes as valid UTF-8: every invalid sequence becomes U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The first `count` characters of valid UTF-8 `text` (all of it when shorter).
std::string_view prefix(std::string_view text, std::size_t count);

// `text` (valid UTF-8) without Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace vesko::utf8
