/*
 * Tests HttpClient against FakeServer, which records every request it receives. The tests cover
 * the preset ClientSettings families and status_text. They check send, which buffers the whole
 * body within a max_body limit, and stream, which calls on_head once and then on_chunk. They check
 * the error texts that separate failures before the head from failures in the body, and the
 * time-outs, redirect limits, dropping of Authorization on cross-server redirects, refusal of bad
 * URLs and headers, certificate checks, and body_text's UTF-8 repair.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"
#include "net/http_errors.hpp"
#include "net/status_text.hpp"

namespace vesko::net {
namespace {

using namespace std::chrono_literals;
using fakes::FakeServer;
using fakes::RefusedPort;
using fakes::Reply;

// Builds a client, recording a build failure without stopping the test.
HttpClient client_with(ClientSettings settings) {
  auto client = HttpClient::build(std::move(settings));
  EXPECT_TRUE(client.ok());
  return std::move(client).value();
}

// Auth settings with short time-outs, so time-out tests stay quick.
HttpClient quick_client() {
  ClientSettings s = auth_client;
  // A 500 ms connect limit and a 700 ms total limit put the 3 s delays in the tests below well
  // past the limit.
  s.connect_timeout = 500ms;
  s.total_timeout = 700ms;
  return client_with(s);
}

// Each case compares a whole ClientSettings with operator==, so changing any field of any family
// fails here. The families differ in user agent, in time-outs, and in a fifth field that only
// install and fabric profile set.
TEST(ClientSettings, EveryFamilyHasItsSettings) {
  using std::chrono::seconds;
  struct Case {
    const char* name;
    const ClientSettings& settings;
    ClientSettings expected;
  };
  const Case cases[] = {
      {"auth", auth_client, {"VeskoNetwork-Launcher/0.2", seconds(4), seconds(10), 10}},
      {"catalogue", catalogue_client, {"VeskoNetwork-Launcher/0.1.2", seconds(4), seconds(10), 10}},
      {"java vendor", java_vendor_client, {std::nullopt, std::nullopt, std::nullopt, 10}},
      {"main", main_client, {"Vekso-Launcher/0.1.2", std::nullopt, std::nullopt, 10}},
      {"install",
       install_client,
       {"Vekso-Launcher/0.1.2", seconds(30), std::nullopt, 10, seconds(60)}},
      {"fabric profile",
       fabric_profile_client,
       {"VeskoNetwork-Launcher/0.1.2", seconds(30), std::nullopt, 10, seconds(60)}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.settings, c.expected) << c.name;
}

// The reply is the code and its reason phrase. Codes with no known phrase, whether 2xx or 5xx, get
// "<unknown status code>".
TEST(StatusText, CodeAndReasonPhrase) {
  const std::pair<long, const char*> cases[] = {
      {200, "200 OK"},
      {401, "401 Unauthorized"},
      {403, "403 Forbidden"},
      {404, "404 Not Found"},
      {500, "500 Internal Server Error"},
      {502, "502 Bad Gateway"},
      {503, "503 Service Unavailable"},
      {599, "599 <unknown status code>"},
      {299, "299 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
}

TEST(HttpClient, GetReturnsStatusHeadersAndBodyAndSendsOnlyWhatItShould) {
  FakeServer server;
  server.on("GET", "/a",
            Reply::text(201, "h\xC3\xA9llo")
                .with_header("X-Thing", "1")
                .with_header("Content-Encoding", "identity"));
  const auto response = client_with(auth_client).send(Request::get(server.base() + "/a?x=1&y"));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->head.status, 201);
  EXPECT_EQ(response->head.header("x-thing"), "1");
  EXPECT_EQ(response->head.content_length(), 6u);
  EXPECT_EQ(response->head.url, server.base() + "/a?x=1&y");
  ASSERT_TRUE(response->body.ok());
  EXPECT_EQ(*response->body, "h\xC3\xA9llo");

  const auto seen = server.requests("/a");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/a?x=1&y");
  EXPECT_EQ(seen[0].header("user-agent"), "VeskoNetwork-Launcher/0.2");
  EXPECT_EQ(seen[0].header("accept-encoding"), std::nullopt);
  EXPECT_EQ(seen[0].header("content-type"), std::nullopt);
}

// With Content-Encoding gzip the body comes back exactly as sent, not decompressed.
TEST(HttpClient, BodiesStayTheBytesTheServerSent) {
  FakeServer server;
  const std::string gzip_bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x04\x00", 13);
  server.on("GET", "/z", Reply::text(200, gzip_bytes).with_header("Content-Encoding", "gzip"));
  const auto response = client_with(main_client).send(Request::get(server.base() + "/z"));
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(*response->body, gzip_bytes);
}

// The java vendor family sets no user agent, so none is sent. A caller's Authorization header
// passes through. A POST with no body sends an empty body and no content type.
TEST(HttpClient, PostSendsBodyAndContentTypeAndNoUserAgentWhenNoneIsSet) {
  FakeServer server;
  server.on("POST", "/p", Reply::empty(204));
  const auto client = client_with(java_vendor_client);
  auto request = Request::post(server.base() + "/p", R"({"a":1})", "application/json");
  request.headers.emplace_back("Authorization", "Bearer t");
  ASSERT_TRUE(client.send(request).ok());
  ASSERT_TRUE(client.send(Request::post(server.base() + "/p")).ok());

  const auto seen = server.requests("/p");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, R"({"a":1})");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("authorization"), "Bearer t");
  EXPECT_EQ(seen[0].header("user-agent"), std::nullopt);
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].body, "");
  EXPECT_EQ(seen[1].header("content-type"), std::nullopt);
}

// A chunked reply has no Content-Length, so content_length() is empty. Runs of chunks are logged
// as one entry, which proves the head came first without fixing how many chunks arrived.
TEST(HttpClient, StreamsTheHeadBeforeTheBodyChunks) {
  FakeServer server;
  server.on("GET", "/c", [] {
    Reply r = Reply::text(200, std::string(100000, 'x'));
    r.chunked = true;
    return r;
  }());
  std::vector<std::string> log;
  std::string body;
  StreamHandlers handlers;
  handlers.on_head = [&](const ResponseHead& head) -> Status {
    log.push_back("head " + std::to_string(head.status) +
                  (head.content_length() ? " length" : " no length"));
    return {};
  };
  handlers.on_chunk = [&](std::string_view bytes) -> Status {
    if (log.back() != "chunk") log.push_back("chunk");
    body.append(bytes);
    return {};
  };
  const Streamed out =
      client_with(main_client).stream(Request::get(server.base() + "/c"), handlers);
  ASSERT_TRUE(out.status.ok()) << out.status.error();
  EXPECT_EQ(log, (std::vector<std::string>{"head 200 no length", "chunk"}));
  EXPECT_EQ(body, std::string(100000, 'x'));
}

// A failing on_head ends the transfer. handler_failed is set, the head is kept, the handler's
// error text is returned unchanged, and on_chunk never runs even though the server sends a body.
TEST(HttpClient, HandlerFailuresStopTheTransferUnchanged) {
  FakeServer server;
  server.on("GET", "/f", Reply::text(404, "nope"));
  StreamHandlers handlers;
  bool chunk_seen = false;
  handlers.on_head = [](const ResponseHead& head) -> Status {
    return head.success() ? Status{} : fail("bad status " + status_text(head.status));
  };
  handlers.on_chunk = [&](std::string_view) -> Status {
    chunk_seen = true;
    return {};
  };
  const Streamed out =
      client_with(main_client).stream(Request::get(server.base() + "/f"), handlers);
  EXPECT_TRUE(out.handler_failed);
  ASSERT_TRUE(out.head.has_value());
  EXPECT_EQ(out.status.error(), "bad status 404 Not Found");
  EXPECT_FALSE(chunk_seen);
}

// The limit is inclusive: 10 bytes fit a max_body of 10 but not 9. A chunked body with no length
// is still stopped, and 0 refuses any body. The head still arrives with 200, so only the body
// fails. The default limit is 64 MiB, that is 67108864 bytes.
TEST(HttpClient, AWholeBodyPastItsLimitFailsInsteadOfFillingMemory) {
  FakeServer server;
  server.on("GET", "/ten", Reply::text(200, std::string(10, 'x')));
  Reply chunked = Reply::text(200, std::string(300000, 'x'));
  chunked.chunked = true;
  server.on("GET", "/big", chunked);
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t max_body;
    bool fits;
  };
  const Case cases[] = {
      {"exactly the limit", "/ten", 10, true},
      {"one byte past it", "/ten", 9, false},
      {"no length given, far past it", "/big", 1000, false},
      {"nothing allowed", "/ten", 0, false},
  };
  const auto client = client_with(main_client);
  for (const auto& c : cases) {
    Request request = Request::get(server.base() + c.path);
    request.max_body = c.max_body;
    const auto response = client.send(request);
    ASSERT_TRUE(response.ok()) << c.name;
    EXPECT_EQ(response->head.status, 200) << c.name;
    if (c.fits) {
      EXPECT_EQ(response->body.value(), std::string(10, 'x')) << c.name;
    } else {
      ASSERT_FALSE(response->body.ok()) << c.name;
      EXPECT_EQ(response->body.error(), "response body larger than " + std::to_string(c.max_body) +
                                            " bytes for url (" + request.url + ")")
          << c.name;
    }
  }
  EXPECT_EQ(Request::get("http://x/").max_body, std::uint64_t{64} << 20);
}

// stream catches what a handler throws. std::bad_alloc becomes the out-of-memory text and anything
// else becomes the internal-error text, each with the URL. The head is kept even when the head
// handler itself throws.
TEST(HttpClient, AnExceptionInAHandlerNeverLeavesTheClient) {
  FakeServer server;
  server.on("GET", "/b", Reply::text(200, std::string(1000, 'b')));
  const std::string url = server.base() + "/b";
  struct Case {
    const char* name;
    bool in_head;
    std::function<void()> raise;
    std::string error;
  };
  const Case cases[] = {
      {"memory runs out in the head handler", true, [] { throw std::bad_alloc(); },
       "out of memory while reading the response for url (" + url + ")"},
      {"memory runs out in the chunk handler", false, [] { throw std::bad_alloc(); },
       "out of memory while reading the response for url (" + url + ")"},
      {"anything else thrown", false, [] { throw std::runtime_error("boom"); },
       "internal error while reading the response for url (" + url + ")"},
  };
  const auto client = client_with(main_client);
  for (const auto& c : cases) {
    StreamHandlers handlers;
    handlers.on_head = [&](const ResponseHead&) -> Status {
      if (c.in_head) c.raise();
      return {};
    };
    handlers.on_chunk = [&](std::string_view) -> Status {
      c.raise();
      return {};
    };
    Streamed out;
    EXPECT_NO_THROW(out = client.stream(Request::get(url), handlers)) << c.name;
    ASSERT_FALSE(out.status.ok()) << c.name;
    EXPECT_EQ(out.status.error(), c.error) << c.name;
    EXPECT_TRUE(out.head.has_value()) << c.name;
  }
}

// A refused connection and a head that arrives after the 700 ms total limit both fail the whole
// send with send_error(url). A body that stalls or is cut after 10 bytes leaves the send ok with
// kBodyError in the body.
TEST(HttpClient, FailuresBeforeTheHeadAreSendFailuresAndAfterItBodyFailures) {
  FakeServer server;
  RefusedPort refused;
  server.on("GET", "/slow-head", Reply::text(200, "late").with_delay(3s));
  Reply stall = Reply::text(200, std::string(1000, 'y'));
  stall.cut_after = 10;
  stall.stall_after_cut = 3s;
  server.on("GET", "/slow-body", stall);
  Reply cut = Reply::text(200, std::string(1000, 'y'));
  cut.cut_after = 10;
  server.on("GET", "/cut", cut);

  struct Case {
    std::string url;
    bool head_arrives;
    std::string error;
  };
  const Case cases[] = {
      {refused.base() + "/x", false, send_error(refused.base() + "/x")},
      {server.base() + "/slow-head", false, send_error(server.base() + "/slow-head")},
      {server.base() + "/slow-body", true, std::string(kBodyError)},
      {server.base() + "/cut", true, std::string(kBodyError)},
  };
  const auto client = quick_client();
  for (const auto& c : cases) {
    const auto response = client.send(Request::get(c.url));
    if (!c.head_arrives) {
      ASSERT_FALSE(response.ok()) << c.url;
      EXPECT_EQ(response.error(), c.error);
    } else {
      ASSERT_TRUE(response.ok()) << c.url;
      ASSERT_FALSE(response->body.ok()) << c.url;
      EXPECT_EQ(response->body.error(), c.error);
    }
  }
}

// The install family sets no total time-out, so only the 1 s stall limit can end these 4 s waits.
// Both calls together must take less than 7 s.
TEST(HttpClient, AStalledTransferFailsAfterTheStallLimit) {
  FakeServer server;
  server.on("GET", "/slow-head", Reply::text(200, "late").with_delay(4s));
  Reply stall = Reply::text(200, std::string(1000, 'y'));
  stall.cut_after = 10;
  stall.stall_after_cut = 4s;
  server.on("GET", "/slow-body", stall);
  ClientSettings s = install_client;
  s.stall_timeout = 1s;
  const auto client = client_with(s);
  const auto started = std::chrono::steady_clock::now();
  const auto no_head = client.send(Request::get(server.base() + "/slow-head"));
  ASSERT_FALSE(no_head.ok());
  EXPECT_EQ(no_head.error(), send_error(server.base() + "/slow-head"));
  const auto no_body = client.send(Request::get(server.base() + "/slow-body"));
  ASSERT_TRUE(no_body.ok());
  EXPECT_EQ(no_body->body.error(), kBodyError);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 7s);
}

// Each /rN redirects to /rN+1, and /r11 answers. Starting at /r1 takes ten redirects and succeeds,
// with head.url set to the final URL. Starting at /r0 takes eleven and fails. A redirect to ftp
// fails with the same error prefix.
TEST(HttpClient, FollowsAtMostTenRedirectsAndOnlyToHttp) {
  FakeServer server;
  for (int i = 0; i < 11; ++i) {
    server.on("GET", "/r" + std::to_string(i), Reply::redirect("/r" + std::to_string(i + 1)));
  }
  server.on("GET", "/r11", Reply::text(200, "end"));
  server.on("GET", "/ftp", Reply::redirect("ftp://127.0.0.1/file"));
  const auto client = client_with(main_client);

  const auto ten = client.send(Request::get(server.base() + "/r1"));
  ASSERT_TRUE(ten.ok()) << ten.error();
  EXPECT_EQ(*ten->body, "end");
  EXPECT_EQ(ten->head.url, server.base() + "/r11");

  const auto eleven = client.send(Request::get(server.base() + "/r0"));
  ASSERT_FALSE(eleven.ok());
  EXPECT_TRUE(eleven.error().starts_with("error following redirect for url (")) << eleven.error();

  const auto ftp = client.send(Request::get(server.base() + "/ftp"));
  ASSERT_FALSE(ftp.ok());
  EXPECT_TRUE(ftp.error().starts_with("error following redirect for url (")) << ftp.error();
}

// Authorization survives a redirect on the same server but is dropped when the target is another
// server, here a second loopback port.
TEST(HttpClient, TheAuthorizationHeaderNeverFollowsARedirectToAnotherServer) {
  FakeServer first, second;
  first.on("GET", "/same", Reply::redirect("/end"));
  first.on("GET", "/end", Reply::text(200, "ok"));
  first.on("GET", "/away", Reply::redirect(second.base() + "/end"));
  second.on("GET", "/end", Reply::text(200, "ok"));
  const auto client = client_with(auth_client);
  for (const char* path : {"/same", "/away"}) {
    auto request = Request::get(first.base() + path);
    request.headers.emplace_back("Authorization", "Bearer t");
    ASSERT_TRUE(client.send(request).ok()) << path;
  }
  const auto same = first.requests("/end");
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].header("authorization"), "Bearer t");
  const auto away = second.requests("/end");
  ASSERT_EQ(away.size(), 1u);
  EXPECT_EQ(away[0].header("authorization"), std::nullopt);
}

// Non-HTTP schemes and CR LF inside a header value are refused before anything is sent, which is
// why the server records no request. A user agent containing a newline fails the build itself.
TEST(HttpClient, RefusesWhatItMustNotSend) {
  FakeServer server;
  const auto client = client_with(auth_client);
  auto injected = Request::get(server.base() + "/x");
  injected.headers.emplace_back("Authorization", "Bearer a\r\nX-Evil: 1");
  const std::pair<Request, std::string> cases[] = {
      {Request::get("ftp://127.0.0.1/x"), "builder error for url (ftp://127.0.0.1/x)"},
      {Request::get("file:///etc/passwd"), "builder error for url (file:///etc/passwd)"},
      {injected, "builder error for url (" + server.base() + "/x)"},
  };
  for (const auto& [request, error] : cases) {
    const auto response = client.send(request);
    ASSERT_FALSE(response.ok()) << request.url;
    EXPECT_EQ(response.error(), error);
  }
  EXPECT_TRUE(server.requests().empty());
  ClientSettings bad = auth_client;
  bad.user_agent = "a\nb";
  EXPECT_EQ(HttpClient::build(bad).error(), "builder error");
}

// A certificate the client does not trust fails with send_error, the same text as a failed
// connection.
TEST(HttpClient, RefusesAnUntrustedCertificate) {
  auto server = FakeServer::https();
  server->on("GET", "/s", Reply::text(200, "secret"));
  const std::string url = server->base() + "/s";
  const auto response = quick_client().send(Request::get(url));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), send_error(url));
}

// A stray byte and a truncated sequence at the end each become one replacement character, while a
// valid sequence passes unchanged.
TEST(BodyText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(body_text("a\xFF"
                      "b\xC3"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(body_text("\xD0\x96"), "\xD0\x96");
}

}  // namespace
}  // namespace vesko::net
