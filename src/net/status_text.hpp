// HTTP status codes as texts: "404 Not Found", or "599 <unknown status code>"
// for a code without a standard reason phrase.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesko::net {

// The standard reason phrase of `code`, if it has one.
std::optional<std::string_view> reason_phrase(long code);

// The code, a blank and its reason phrase (or "<unknown status code>").
std::string status_text(long code);

}  // namespace vesko::net
