/*
 * Reads the news body in byte mode and writes items back as compact JSON. The single-item writer
 * appends to an existing buffer, while the list writer builds a fresh string.
 */
#include "formats/news.hpp"

namespace vesko::formats {

Result<LauncherNewsResponse> parse_launcher_news(std::string_view bytes) {
  return read_json<LauncherNewsResponse>(bytes, InputMode::bytes);
}

LauncherNewsItem read_launcher_news_item(JsonReader& reader) {
  return read_element<LauncherNewsItem>(reader);
}

void write_launcher_news_item(std::string& out, const LauncherNewsItem& item) {
  append_json(out, item);
}

std::string write_launcher_news_items(const std::vector<LauncherNewsItem>& items) {
  return write_json(items);
}

}  // namespace vesko::formats
