/*
 * Formats a double from the shortest round-trip digits given by std::to_chars. It splits them into
 * a digit string and a decimal exponent, then places the point itself.
 */
#include "formats/json_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace vesko::formats {

void append_double(std::string& out, double value) {
  // Handled first because zero has no leading significant digit; signbit keeps -0.0 apart from
  // 0.0.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // std::to_chars gives the shortest round-trip digits, but with its own
  // exponent form ("1e-07"): take the digits and the exponent apart.
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  // Infinities and NaN keep whatever text to_chars gave; they have no exponent to split.
  if (ec != std::errc() || !std::isfinite(value)) {
    out += text;
    return;
  }
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  // Example: 1e-7 comes back as "1e-07", so the digits are "1" and the exponent is -7.
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

  if (negative) out += '-';
  double magnitude = std::fabs(value);
  // Plain notation. Example: 0.00001 is "1e-05", so point = -4, giving "0." + "0000" + "1".
  // Another: 1.0 is "1e+00", so point = 1 >= 1 digit, giving "1" + ".0".
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    int point = exponent + 1;  // digits before the point
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(point) - digits.size(), '0');
      out += ".0";
    } else {
      // Example: 123.45 is "1.2345e+02", so point = 3, giving "123" + "." + "45".
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  // Scientific form: 18446744073709551616.0 keeps to_chars's digits with a "+" and no exponent
  // padding, giving "1.8446744073709552e+19".
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(std::abs(exponent));
}

std::string format_double(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

}  // namespace vesko::formats
