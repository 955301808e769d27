// The HTTP client's own failure texts. Callers embed them in their messages
// ("Could not connect to VeskoNetwork: " + text), so they never carry headers
// or bodies, only the address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesko::net {

// The client could not be made, or the request could not be formed.
inline constexpr std::string_view kBuilderError = "builder error";
// The response body broke off, timed out or could not be read.
inline constexpr std::string_view kBodyError = "request or response body error";
// A body that should be JSON (or text) could not be decoded.
inline constexpr std::string_view kDecodeError = "error decoding response body";

// No response arrived for `url` (refused, unresolved, TLS, time-out before the head).
std::string send_error(std::string_view url);
// A redirect could not be followed (too many, or to a scheme other than http/https).
std::string redirect_error(std::string_view url);
// The request for `url` could not be formed (bad address, header with a line break).
std::string builder_error(std::string_view url);
// The body of `url` grew past the `limit` bytes its reader holds in memory.
std::string body_too_large_error(std::string_view url, std::uint64_t limit);
// Memory or another failure of our own ended the transfer of `url` while
// libcurl ran it, or libcurl's handling of many transfers at once failed.
std::string out_of_memory_error(std::string_view url);
std::string internal_error(std::string_view url);

}  // namespace vesko::net
