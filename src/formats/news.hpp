// The network's launcher news: LauncherNewsResponse (read only) and
// LauncherNewsItem (read, and written back to the page).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

struct LauncherNewsItem {
  std::string id;
  std::string slug;
  std::string url;
  std::string title;
  std::string description;
  std::string date;
  std::string category;
  std::optional<std::string> pack_id;

  friend bool operator==(const LauncherNewsItem&, const LauncherNewsItem&) = default;
};

template <>
struct RecordDecl<LauncherNewsItem> {
  static constexpr std::string_view name = "LauncherNewsItem";
  static constexpr auto fields = std::make_tuple(
      required_field("id", &LauncherNewsItem::id), required_field("slug", &LauncherNewsItem::slug),
      required_field("url", &LauncherNewsItem::url),
      required_field("title", &LauncherNewsItem::title),
      required_field("description", &LauncherNewsItem::description),
      required_field("date", &LauncherNewsItem::date),
      required_field("category", &LauncherNewsItem::category),
      optional_field("packId", &LauncherNewsItem::pack_id));
};

struct LauncherNewsResponse {
  std::vector<LauncherNewsItem> items;
};

template <>
struct RecordDecl<LauncherNewsResponse> {
  static constexpr std::string_view name = "LauncherNewsResponse";
  static constexpr auto fields =
      std::make_tuple(required_field("items", &LauncherNewsResponse::items));
};

// The whole news body as received (strings must be UTF-8).
Result<LauncherNewsResponse> parse_launcher_news(std::string_view bytes);
// Element reader of `items`.
LauncherNewsItem read_launcher_news_item(JsonReader& reader);
// Appends one compact item (all 8 keys).
void write_launcher_news_item(std::string& out, const LauncherNewsItem& item);
// The reply of get_launcher_news: a compact array of items ("[]" when empty).
std::string write_launcher_news_items(const std::vector<LauncherNewsItem>& items);

}  // namespace vesko::formats
