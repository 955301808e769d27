#include "net/parallel_fetch.hpp"

#include <memory>
#include <optional>
#include <vector>

#include "core/ascii.hpp"
#include "net/curl_easy.hpp"
#include "net/http_errors.hpp"

namespace vesko::net {

namespace {

struct Slot {
  std::size_t index = 0;
  std::uint64_t max_body = 0;
  std::string body;
  bool too_large = false;
  // An exception caught while libcurl ran the transfer.
  std::exception_ptr fault;
  // Set when the transfer is given up because the multi handle failed.
  std::optional<std::string> abandoned;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* slot = static_cast<Slot*>(user);
  return detail::without_exceptions(slot->fault, [&]() -> std::size_t {
    const std::size_t length = size * count;
    if (length > slot->max_body - slot->body.size()) {
      slot->too_large = true;
      return detail::kAbortTransfer;
    }
    slot->body.append(data, length);
    return length;
  });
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

// What became of the transfer of `slot`, once libcurl ended it with `code`.
Result<Response> outcome_of(CURL* easy, CURLcode code, Slot& slot, const std::string& url) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK && status == 0 && !slot.fault && !slot.abandoned) {
    return fail(detail::failure_before_head(easy, code, url));
  }
  ResponseHead head;
  head.status = status;
  head.url = url;
  Result<std::string> body = std::move(slot.body);
  if (slot.abandoned) {
    body = fail(*slot.abandoned);
  } else if (slot.fault) {
    body = fail(detail::fault_text(slot.fault, url));
  } else if (slot.too_large) {
    body = fail(body_too_large_error(url, slot.max_body));
  } else if (code != CURLE_OK) {
    body = fail(std::string(kBodyError));
  }
  if (status == 0 && !body) return std::move(body).take_error();
  return Response{std::move(head), std::move(body)};
}

// The failure of every transfer that a failed multi handle leaves unended.
std::string multi_failure_text(CURLMcode code, std::string_view url) {
  return code == CURLM_OUT_OF_MEMORY ? out_of_memory_error(url) : internal_error(url);
}

}  // namespace

void fetch_all(const HttpClient& client, const std::vector<Fetch>& fetches, std::size_t in_flight,
               const std::function<void(std::size_t, Result<Response>)>& on_done) {
  detail::global_init_once();
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              &curl_multi_cleanup);
  if (in_flight == 0) in_flight = 1;
  std::size_t next = 0;
  std::size_t running = 0;
  // The transfers libcurl runs, in the order they started.
  std::vector<CURL*> active;
  // Set once the multi handle has failed: nothing more can run on it.
  std::optional<CURLMcode> broken;

  auto start_next = [&]() {
    while (next < fetches.size() && (broken || running < in_flight)) {
      const std::size_t index = next++;
      const std::string& url = fetches[index].url;
      if (broken) {
        on_done(index, fail(multi_failure_text(*broken, url)));
        continue;
      }
      CURL* easy = is_http_address(url) && multi ? curl_easy_init() : nullptr;
      if (!easy) {
        on_done(index, fail(builder_error(url)));
        continue;
      }
      auto slot = std::make_unique<Slot>();
      slot->index = index;
      slot->max_body = fetches[index].max_body;
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      detail::apply_client_settings(easy, client.settings());
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, slot.get());
      curl_easy_setopt(easy, CURLOPT_PRIVATE, slot.get());
      if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        on_done(index, fail(send_error(url)));
        continue;
      }
      slot.release();  // owned by the transfer until it ends
      active.push_back(easy);
      ++running;
    }
  };

  // Ends the transfer `easy`, which libcurl ended with `code` or which is
  // `abandoned` on a failed multi handle, and hands its outcome over.
  auto finish = [&](CURL* easy, CURLcode code, bool abandoned) {
    Slot* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    std::unique_ptr<Slot> slot(raw);
    const std::string& url = fetches[slot->index].url;
    if (abandoned) slot->abandoned = multi_failure_text(*broken, url);
    Result<Response> outcome = outcome_of(easy, code, *slot, url);
    curl_multi_remove_handle(multi.get(), easy);
    curl_easy_cleanup(easy);
    std::erase(active, easy);
    --running;
    on_done(slot->index, std::move(outcome));
  };

  start_next();
  while (running > 0) {
    int still_running = 0;
    if (CURLMcode state = curl_multi_perform(multi.get(), &still_running); state != CURLM_OK) {
      broken = state;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      finish(message->easy_handle, message->data.result, false);
      start_next();
    }
    if (!broken && running > 0) {
      if (CURLMcode state = curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
          state != CURLM_OK) {
        broken = state;
      }
    }
    if (broken) {
      // Nothing moves on a failed multi handle: what runs ends here, and
      // what has not started fails without starting.
      while (!active.empty()) finish(active.front(), CURLE_OK, true);
      start_next();
    }
  }
}

}  // namespace vesko::net
