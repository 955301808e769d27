#include "net/parallel_fetch.hpp"

#include <memory>

#include "core/ascii.hpp"
#include "net/curl_easy.hpp"
#include "net/http_errors.hpp"

namespace vesko::net {

namespace {

struct Slot {
  std::size_t index = 0;
  std::string body;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Slot*>(user)->body.append(data, size * count);
  return size * count;
}

bool is_http_address(const std::string& url) {
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (ascii::to_lower(url[i]) != prefix[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

}  // namespace

void fetch_all(const HttpClient& client, const std::vector<std::string>& urls,
               std::size_t in_flight,
               const std::function<void(std::size_t, Result<Response>)>& on_done) {
  detail::global_init_once();
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              &curl_multi_cleanup);
  if (in_flight == 0) in_flight = 1;
  std::size_t next = 0;
  std::size_t running = 0;

  auto start_next = [&]() {
    while (running < in_flight && next < urls.size()) {
      const std::size_t index = next++;
      const std::string& url = urls[index];
      CURL* easy = is_http_address(url) && multi ? curl_easy_init() : nullptr;
      if (!easy) {
        on_done(index, fail(builder_error(url)));
        continue;
      }
      auto* slot = new Slot{index, {}};
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      detail::apply_client_settings(easy, client.settings());
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, slot);
      curl_easy_setopt(easy, CURLOPT_PRIVATE, slot);
      curl_multi_add_handle(multi.get(), easy);
      ++running;
    }
  };

  start_next();
  while (running > 0) {
    int still_running = 0;
    curl_multi_perform(multi.get(), &still_running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      Slot* raw = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
      std::unique_ptr<Slot> slot(raw);
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      const std::string& url = urls[slot->index];
      Result<Response> outcome = fail(std::string());
      if (code == CURLE_OK || status > 0) {
        ResponseHead head;
        head.status = status;
        head.url = url;
        outcome =
            Response{std::move(head), code == CURLE_OK ? Result<std::string>(std::move(slot->body))
                                                       : fail(std::string(kBodyError))};
      } else {
        outcome = fail(detail::failure_before_head(easy, code, url));
      }
      curl_multi_remove_handle(multi.get(), easy);
      curl_easy_cleanup(easy);
      --running;
      on_done(slot->index, std::move(outcome));
      start_next();
    }
    if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
}

}  // namespace vesko::net
