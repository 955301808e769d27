// What every libcurl transfer of the client shares: the options that follow
// from a client's settings and the failure text of a transfer that ended
// without a response. Used only inside src/net.
#pragma once

#include <curl/curl.h>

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

}  // namespace vesko::net::detail
