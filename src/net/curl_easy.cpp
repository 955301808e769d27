/*
 * Sets the options every transfer shares and turns a transfer that ended without a response into
 * the client's failure text. apply_client_settings runs on each new easy handle before perform;
 * failure_before_head and fault_text run only after perform has returned.
 */
#include "net/curl_easy.hpp"

#include <mutex>
#include <new>

#include "net/http_errors.hpp"

namespace vesko::net::detail {

namespace {

// Used for "no connect time-out": libcurl's own default would be 300 s.
constexpr long kNoConnectLimitMs = 24L * 60 * 60 * 1000;

}  // namespace

void global_init_once() {
  static std::once_flag once;
  // call_once lets clients built at the same time on several threads still initialise libcurl only
  // once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void apply_client_settings(CURL* e, const ClientSettings& settings) {
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // With max_redirects 0, following is off, so a 3xx reaches the caller as the final response.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, settings.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, settings.max_redirects);
  // An empty proxy string turns proxies off, including any named by environment variables.
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
  if (settings.user_agent) curl_easy_setopt(e, CURLOPT_USERAGENT, settings.user_agent->c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   settings.connect_timeout ? static_cast<long>(settings.connect_timeout->count())
                                            : kNoConnectLimitMs);
  curl_easy_setopt(
      e, CURLOPT_TIMEOUT_MS,
      settings.total_timeout ? static_cast<long>(settings.total_timeout->count()) : 0L);
  if (settings.stall_timeout) {
    // Below 1 byte per second for stall_timeout seconds means no byte at all: with install_client,
    // 60 silent seconds fail the transfer.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_timeout->count()));
  }
}

std::string failure_before_head(CURL* e, CURLcode code, const std::string& url) {
  long redirects = 0;
  curl_easy_getinfo(e, CURLINFO_REDIRECT_COUNT, &redirects);
  std::string where = url;
  char* effective = nullptr;
  // The effective address is used only after a redirect; otherwise the caller's url text is
  // reported as given.
  if (redirects > 0 && curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective) {
    where = effective;
  }
  switch (code) {
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:  // only a redirect can lead to another scheme
      return redirect_error(where);
    case CURLE_URL_MALFORMAT:
      // A malformed address after a redirect came from a Location header; before any redirect, the
      // request's own url was bad.
      return redirects > 0 ? redirect_error(where) : builder_error(url);
    default:
      return send_error(where);
  }
}

std::string fault_text(const std::exception_ptr& fault, const std::string& url) {
  try {
    // Rethrowing is the only way to learn the kept exception's type.
    std::rethrow_exception(fault);
  } catch (const std::bad_alloc&) {
    return out_of_memory_error(url);
  } catch (...) {
    return internal_error(url);
  }
}

}  // namespace vesko::net::detail
