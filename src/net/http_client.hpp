// The launcher's one HTTP client, on libcurl. Every command talks to the
// network through it; nothing else includes curl.
//
// Usage:
//   auto client = net::HttpClient::build(net::auth_client);   // settings: client_settings.hpp
//   if (!client) return fail(client.error());                 // "builder error"
//   auto request = net::Request::post(url, body, "application/json");
//   request.headers.push_back({"Authorization", "Bearer " + token});
//
//   Whole body:
//     auto response = client->send(request);
//     if (!response) ...    // no response: "error sending request for url (…)" and the like
//     response->head.status, response->head.header("content-type"), status_text(...)
//     if (!response->body) ... // the head came, the body did not ("request or response
//                              // body error"), or it was longer than request.max_body
//                              // (64 MiB unless set)
//
//   Streamed (files): the head first, then the body piece by piece:
//     net::StreamHandlers handlers;
//     handlers.on_head = [&](const net::ResponseHead& head) -> Status { ... };
//     handlers.on_chunk = [&](std::string_view bytes) -> Status { ... };
//     net::Streamed out = client->stream(request, handlers);
//     out.head: set once the head arrived; out.status: ok, the client's failure text,
//     or (out.handler_failed) the text a handler returned, unchanged. A handler
//     that throws, or memory running out, ends the transfer with a failure text;
//     no exception ever leaves libcurl's callbacks.
//
// Rules every request follows: only http and https addresses are requested or
// followed, at most `max_redirects` redirects, TLS peer and host checks on, no
// proxy from the environment, no compression negotiated (bodies are the bytes
// the server sent), and headers are never logged. A client is cheap to copy
// and may be used from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "net/client_settings.hpp"

namespace vesko::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The most body bytes a whole-body read holds in memory unless its request
// says otherwise: far above any document the launcher reads whole.
inline constexpr std::uint64_t kMaxWholeBody = std::uint64_t{64} << 20;

// The first value of header `name` (compared case-insensitively), if any.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  // Sent as the body when present (a POST without one sends an empty body).
  std::optional<std::string> body;
  // `send` only: a longer response body fails ("response body larger than
  // N bytes for url (...)") instead of being held in memory. Streamed bodies
  // never are held whole, whatever their length.
  std::uint64_t max_body = kMaxWholeBody;

  static Request get(std::string url);
  // A POST with `body`, sent with the given content type.
  static Request post(std::string url, std::string body, std::string_view content_type);
  // A POST with no body.
  static Request post(std::string url);
};

// The final response's status line and headers (after any redirects).
struct ResponseHead {
  long status = 0;
  Headers headers;
  // The address that answered (differs from the request's after redirects).
  std::string url;

  std::optional<std::string_view> header(std::string_view name) const {
    return find_header(headers, name);
  }
  // The Content-Length header as a number, if present and well formed.
  std::optional<std::uint64_t> content_length() const;
  bool success() const { return status >= 200 && status <= 299; }
};

struct Response {
  ResponseHead head;
  // The whole body, or the client's failure text when it could not be read.
  Result<std::string> body;
};

struct StreamHandlers {
  // Called once the final head is in, before any body byte. A failure stops
  // the transfer and becomes the outcome.
  std::function<Status(const ResponseHead&)> on_head;
  // Called for each piece of the body, in order. A failure stops the transfer
  // and becomes the outcome.
  std::function<Status(std::string_view)> on_chunk;
};

struct Streamed {
  // Set once the final head arrived.
  std::optional<ResponseHead> head;
  // Ok when the whole body was delivered. Otherwise: without a head, a send,
  // redirect or builder failure; with a head, a body failure; or a handler's text.
  Status status;
  // True when `status` is the failure a handler returned.
  bool handler_failed = false;
};

class HttpClient {
 public:
  // "builder error" when the settings cannot be used.
  static Result<HttpClient> build(ClientSettings settings);

  // The request with its whole body read into memory.
  Result<Response> send(const Request& request) const;
  // The request with the head and then the body handed to `handlers`.
  Streamed stream(const Request& request, const StreamHandlers& handlers) const;

  const ClientSettings& settings() const { return settings_; }

 private:
  explicit HttpClient(ClientSettings settings) : settings_(std::move(settings)) {}
  ClientSettings settings_;
};

// A body read as text: invalid UTF-8 becomes U+FFFD.
std::string body_text(std::string_view body);

}  // namespace vesko::net
