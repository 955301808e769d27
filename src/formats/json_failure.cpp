/*
 * Turns a failure's byte offset into a line and column when the message is rendered.
 */
#include "formats/json_failure.hpp"

#include <algorithm>

namespace vesko::formats {

std::string render_failure(std::string_view input, std::string_view message, std::size_t offset) {
  // An offset past the end is clamped, so a failure at size() counts every line of the input.
  std::string_view before = input.substr(0, std::min(offset, input.size()));
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t last_feed = before.rfind('\n');
  // Example: for the input "{\n  x" and offset 5, one line feed comes before, so the line is 2,
  // and the column is 5 - 1 - 1 = 3.
  std::size_t column =
      last_feed == std::string_view::npos ? before.size() : before.size() - last_feed - 1;
  std::string text(message);
  text += " at line ";
  text += std::to_string(line);
  text += " column ";
  text += std::to_string(column);
  return text;
}

}  // namespace vesko::formats
