/*
 * Builds the client's failure texts by adding " for url (<url>)" to a fixed phrase, so each
 * message carries only the address.
 */
#include "net/http_errors.hpp"

namespace vesko::net {
namespace {

std::string for_url(std::string_view what, std::string_view url) {
  std::string text(what);
  text += " for url (";
  text += url;
  text += ')';
  return text;
}

}  // namespace

std::string send_error(std::string_view url) {
  return for_url("error sending request", url);
}

std::string redirect_error(std::string_view url) {
  return for_url("error following redirect", url);
}

std::string builder_error(std::string_view url) {
  return for_url(kBuilderError, url);
}

std::string body_too_large_error(std::string_view url, std::uint64_t limit) {
  // The limit is written in decimal, so 1024 gives "response body larger than 1024 bytes".
  return for_url("response body larger than " + std::to_string(limit) + " bytes", url);
}

std::string out_of_memory_error(std::string_view url) {
  return for_url("out of memory while reading the response", url);
}

std::string internal_error(std::string_view url) {
  return for_url("internal error while reading the response", url);
}

}  // namespace vesko::net
