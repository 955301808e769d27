/*
 * Runs each request as one blocking libcurl easy transfer and sorts what libcurl reports into a
 * head, body pieces and one outcome. stream checks the request, builds a header list and a
 * Transfer record, and points both callbacks at that record: the header callback gathers header
 * blocks and hands over the final head, the body callback forwards pieces. After perform returns,
 * a caught exception outranks a handler failure, which outranks libcurl's code. send is stream
 * with a handler that gathers the body up to the request's limit.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>

#include "core/utf8.hpp"
#include "net/curl_easy.hpp"
#include "net/http_errors.hpp"

namespace vesko::net {
namespace {

// Folds ASCII letters only; other bytes must match exactly.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A header name or value that could end the line early (or smuggle another
// header) is refused before anything is sent.
bool safe_header_text(std::string_view s) {
  // The view is given length 3 so that the NUL is part of the set; a plain literal would end
  // before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What one transfer learns while libcurl runs it.
struct Transfer {
  CURL* easy = nullptr;
  const StreamHandlers* handlers = nullptr;
  // Mirrors max_redirects > 0; read_header uses it to tell a 3xx libcurl will follow from a final
  // 3xx.
  bool follow_redirects = true;
  std::string url;
  // The header block being read (one per response, interim and redirects included).
  Headers block;
  bool block_has_location = false;
  std::optional<ResponseHead> head;
  std::optional<Error> handler_error;
  // An exception caught inside a callback (see without_exceptions).
  std::exception_ptr fault;

  // Hands the final head to the caller; false when the handler refused it.
  bool deliver_head(long status) {
    // The header block is moved out, so the head owns the headers of the final block only.
    ResponseHead h;
    h.status = status;
    h.headers = std::move(block);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
      long redirects = 0;
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
      h.url = redirects > 0 ? effective : url;
    } else {
      h.url = url;
    }
    head = std::move(h);
    // head is stored before the handler runs, so a refusing handler still leaves the head for the
    // caller.
    if (handlers->on_head) {
      Status s = handlers->on_head(*head);
      if (!s) {
        handler_error = std::move(s).take_error();
        return false;
      }
    }
    return true;
  }
};

std::size_t read_header(Transfer* t, char* data, std::size_t length) {
  const std::string_view line(data, length);
  // Once the final head is out, later header lines are ignored, so a handler never sees the head
  // change.
  if (t->head) return length;  // trailers after the final head are not kept
  if (istarts_with(line, "HTTP/")) {
    // A status line starts a new response, so headers of an earlier interim or redirect response
    // are dropped.
    t->block.clear();
    t->block_has_location = false;
    return length;
  }
  const std::string_view content = trim_blanks(line);
  // A blank line ends a header block; its status decides whether this block is the final head.
  if (content.empty()) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;  // interim response
    // libcurl follows any 3xx that names a Location; that head is not the final one.
    if (t->follow_redirects && status >= 300 && status < 400 && t->block_has_location)
      return length;
    // Returning 0 instead of length makes libcurl end the transfer with an error.
    return t->deliver_head(status) ? length : 0;
  }
  // A line starting with a blank continues the previous header, e.g. "X: a" then " b" gives "a b".
  if ((line.front() == ' ' || line.front() == '\t') && !t->block.empty()) {
    t->block.back().second += ' ';
    t->block.back().second += content;  // folded continuation line
    return length;
  }
  const std::size_t colon = content.find(':');
  // Lines without a colon are skipped rather than failing the transfer.
  if (colon == std::string_view::npos) return length;
  std::string name(trim_blanks(content.substr(0, colon)));
  std::string value(trim_blanks(content.substr(colon + 1)));
  if (iequals(name, "location") && !value.empty()) t->block_has_location = true;
  t->block.emplace_back(std::move(name), std::move(value));
  return length;
}

std::size_t read_body(Transfer* t, char* data, std::size_t length) {
  // If no head was handed over when the headers ended, the first body piece does it, so on_head
  // always runs before on_chunk.
  if (!t->head) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (!t->deliver_head(status)) return 0;
  }
  if (t->handlers->on_chunk) {
    Status s = t->handlers->on_chunk(std::string_view(data, length));
    if (!s) {
      t->handler_error = std::move(s).take_error();
      return 0;
    }
  }
  return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // size * count is the byte count libcurl passes; answering it in full lets the transfer go on.
  return detail::without_exceptions(t->fault, [&] { return read_header(t, data, size * count); });
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  return detail::without_exceptions(t->fault, [&] { return read_body(t, data, size * count); });
}

// Builds a Streamed whose status is the failure text, keeping any head that arrived.
Streamed failed(std::optional<ResponseHead> head, std::string text) {
  Streamed out;
  out.head = std::move(head);
  out.status = fail(std::move(text));
  return out;
}

}  // namespace

// The first match wins, so a repeated header yields its earliest value.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

Request Request::get(std::string url) {
  Request r;
  r.url = std::move(url);
  return r;
}

Request Request::post(std::string url, std::string body, std::string_view content_type) {
  Request r;
  r.method = "POST";
  r.url = std::move(url);
  r.headers.emplace_back("Content-Type", std::string(content_type));
  r.body = std::move(body);
  return r;
}

Request Request::post(std::string url) {
  Request r;
  r.method = "POST";
  r.url = std::move(url);
  return r;
}

std::optional<std::uint64_t> ResponseHead::content_length() const {
  const auto value = header("content-length");
  if (!value || value->empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  // from_chars takes no sign or spaces, and the end check rejects trailing text: "12abc" gives no
  // value, "12" gives 12.
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

Result<HttpClient> HttpClient::build(ClientSettings settings) {
  // The agent is refused here so that a bad table entry fails at build rather than on each
  // request.
  if (settings.user_agent && !safe_header_text(*settings.user_agent)) {
    return fail(std::string(kBuilderError));
  }
  if (settings.max_redirects < 0) return fail(std::string(kBuilderError));
  detail::global_init_once();
  return HttpClient(std::move(settings));
}

Streamed HttpClient::stream(const Request& request, const StreamHandlers& handlers) const {
  const std::string& url = request.url;
  if (!istarts_with(url, "http://") && !istarts_with(url, "https://")) {
    return failed(std::nullopt, builder_error(url));
  }
  for (const auto& [name, value] : request.headers) {
    // A colon in a name would move the split between name and value in the line that is sent.
    if (name.empty() || !safe_header_text(name) || name.find(':') != std::string::npos ||
        !safe_header_text(value)) {
      return failed(std::nullopt, builder_error(url));
    }
  }
  if (!safe_header_text(request.method) || request.method.empty()) {
    return failed(std::nullopt, builder_error(url));
  }

  // The easy handle is freed on every return path by its deleter.
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return failed(std::nullopt, builder_error(url));
  CURL* e = easy.get();

  // Transfer lives on this stack frame for the whole perform; both callbacks receive its address.
  Transfer t;
  t.easy = e;
  t.handlers = &handlers;
  t.follow_redirects = settings_.max_redirects > 0;
  t.url = url;

  // Request headers. "Expect:" stops libcurl from waiting for 100-continue;
  // a POST without a content type of its own gets none.
  curl_slist* raw = nullptr;
  bool has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    if (iequals(name, "content-type")) has_content_type = true;
    // libcurl sends "Name;" as a header with an empty value; "Name:" with nothing after it would
    // remove the header.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    raw = curl_slist_append(raw, line.c_str());
  }
  // The list is never empty after this append, so a null raw below means an append failed.
  raw = curl_slist_append(raw, "Expect:");
  // The empty Content-Type removes the form type libcurl would add to a POST by default.
  if (!has_content_type) raw = curl_slist_append(raw, "Content-Type:");
  std::unique_ptr<curl_slist, SlistDeleter> header_list(raw);
  if (!raw) return failed(std::nullopt, builder_error(url));

  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  detail::apply_client_settings(e, settings_);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.follow_redirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  // Larger reads than libcurl's 16 KiB default: a large download then costs
  // fewer system calls and handler rounds (as the curl tool does).
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);

  // A static empty string keeps body.data() valid for the whole perform when the request has no
  // body.
  static const std::string kEmpty;
  const std::string& body = request.body ? *request.body : kEmpty;
  if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The size is set explicitly, so a body holding NUL bytes is sent in full rather than cut at
    // the first one.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.body) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    }
  }

  // Blocks until the transfer ends; every callback runs on this thread in between.
  const CURLcode code = curl_easy_perform(e);

  // A callback that threw or refused the head returned 0, so libcurl reports an error code too;
  // the kept cause is reported instead of that code.
  if (t.fault) return failed(std::move(t.head), detail::fault_text(t.fault, url));
  if (t.handler_error) {
    Streamed out;
    out.head = std::move(t.head);
    out.status = std::move(*t.handler_error);
    out.handler_failed = true;
    return out;
  }
  if (code == CURLE_OK) {
    // A transfer can end well with no callback having handed over the head; it is handed over here
    // so on_head still runs once.
    if (!t.head) {
      long status = 0;
      curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
      if (!t.deliver_head(status)) {
        Streamed out;
        out.head = std::move(t.head);
        out.status = std::move(*t.handler_error);
        out.handler_failed = true;
        return out;
      }
    }
    Streamed out;
    out.head = std::move(t.head);
    return out;
  }
  // The head arrived but the transfer failed later, so the body is incomplete.
  if (t.head) return failed(std::move(t.head), std::string(kBodyError));

  return failed(std::nullopt, detail::failure_before_head(e, code, url));
}

Result<Response> HttpClient::send(const Request& request) const {
  std::string body;
  StreamHandlers handlers;
  handlers.on_chunk = [&](std::string_view bytes) -> Status {
    // body.size() never exceeds max_body, so the subtraction cannot wrap: with max_body 10 and 8
    // bytes held, a 3-byte piece fails.
    if (bytes.size() > request.max_body - body.size()) {
      return fail(body_too_large_error(request.url, request.max_body));
    }
    body.append(bytes);
    return {};
  };
  Streamed out = stream(request, handlers);
  // Without a head there is no Response, only the failure text.
  if (!out.head) return std::move(out.status).take_error();
  // A head with a failed body still returns the head, with the failure in body.
  if (!out.status) return Response{std::move(*out.head), std::move(out.status).take_error()};
  return Response{std::move(*out.head), std::move(body)};
}

std::string body_text(std::string_view body) {
  return utf8::decode_lossy(body);
}

}  // namespace vesko::net
