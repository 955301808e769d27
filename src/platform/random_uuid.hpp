// Random version-4 UUIDs from the operating system's random source (OpenSSL's
// RAND_bytes), for nonces and session ids.
#pragma once

#include <string>

#include "core/result.hpp"

namespace vesko::platform {

// 32 lower-case hexadecimal digits, no hyphens.
Result<std::string> random_uuid_simple();
// The usual 8-4-4-4-12 form, lower case.
Result<std::string> random_uuid_hyphenated();

}  // namespace vesko::platform
