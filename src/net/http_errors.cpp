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

}  // namespace vesko::net
