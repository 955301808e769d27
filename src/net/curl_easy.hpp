// What every libcurl transfer of the client shares: the options that follow
// from a client's settings and the failure text of a transfer that ended
// without a response. Used only inside src/net.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <exception>
#include <string>

#include "net/client_settings.hpp"

namespace vesko::net::detail {

// Initialises libcurl once per process.
void global_init_once();

// The options of `settings` and the rules every request follows (http and
// https only, redirects as configured, TLS checks on, no proxy, no signals).
void apply_client_settings(CURL* easy, const ClientSettings& settings);

// The client's text for a transfer of `url` that ended with `code` before a
// response head arrived (send, redirect or builder failure).
std::string failure_before_head(CURL* easy, CURLcode code, const std::string& url);

// What a libcurl data or header callback answers to end its transfer.
inline constexpr std::size_t kAbortTransfer = CURL_WRITEFUNC_ERROR;

// Runs the work of a libcurl callback so that no exception unwinds through
// libcurl: one thrown (out of memory, or from a caller's handler) is kept in
// `fault`, and the callback answers kAbortTransfer.
template <class Work>
std::size_t without_exceptions(std::exception_ptr& fault, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    fault = std::current_exception();
    return kAbortTransfer;
  }
}

// The client's text for a fault kept by without_exceptions, once libcurl
// has returned.
std::string fault_text(const std::exception_ptr& fault, const std::string& url);

}  // namespace vesko::net::detail
