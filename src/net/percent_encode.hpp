// Values put into request addresses: a version, an id or a name from
// outside stays one path segment or one query value, whatever it holds.
#pragma once

#include <string>
#include <string_view>

namespace vesko::net {

// `value` with every byte but A-Z a-z 0-9 - . _ ~ written as %XX
// (upper-case hexadecimal): fit for a path segment and for a query value.
std::string percent_encode(std::string_view value);

}  // namespace vesko::net
