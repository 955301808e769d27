// How doubles are written: the shortest digits that read back as the same
// double, in plain notation with at least one digit after the point when
// 1e-5 <= |x| < 1e16 ("1.0", "0.00001", "-0.0"), otherwise in scientific
// notation with a signed exponent and no leading zeros ("1e+20", "1e-7",
// "1.8446744073709552e+19"). Used by failure descriptions and by untyped
// values.
#pragma once

#include <string>

namespace vesko::formats {

void append_double(std::string& out, double value);
std::string format_double(double value);

}  // namespace vesko::formats
