// Many GET requests at once on the calling thread, through libcurl's multi
// interface: requests start in list order, at most `in_flight` are open at
// a time, and each finished request is handed over as it ends. Connections
// are kept and reused between the requests of one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "net/http_client.hpp"

namespace vesko::net {

// One GET of fetch_all: the address and the most body bytes held for it (a
// longer body is a body failure, as with HttpClient::send).
struct Fetch {
  std::string url;
  std::uint64_t max_body = kMaxWholeBody;
};

// `on_done(index, outcome)` runs on the calling thread, once per fetch, in
// the order the requests end. The outcome is the response (its status and
// whole body; the head's header list is left empty) or the client's failure
// text, as HttpClient::send gives them. A request libcurl refuses to start
// ends at once with a send failure. When libcurl's multi handle fails, no
// transfer can go on: every fetch not yet ended ends at once, the running
// ones and those not started alike, with the out-of-memory or internal
// failure text.
void fetch_all(const HttpClient& client, const std::vector<Fetch>& fetches, std::size_t in_flight,
               const std::function<void(std::size_t, Result<Response>)>& on_done);

}  // namespace vesko::net
