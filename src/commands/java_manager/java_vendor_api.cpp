/*
 * Builds the vendor's latest-Java-17 query address from a platform profile, sends it, and reads
 * the first listed package's download link and SHA-256 checksum out of the JSON reply.
 * query_java_runtime stops at the first problem and returns a text that names it: a network error,
 * a non-success status (with the body text), an unreadable or unparsable body, an empty or
 * non-array reply, a missing binary, package or link, a link that is not http or https, or a
 * checksum that is not 64 hex digits. The helpers in the unnamed namespace follow objects that may
 * be absent and check text without a locale.
 */
#include "commands/java_manager/java_vendor_api.hpp"

#include "formats/json_value.hpp"
#include "net/http_errors.hpp"
#include "net/status_text.hpp"

namespace vesko::java_manager {

namespace {

using formats::Value;

// When `object` is not an object, as formats::is_object judges it, the answer is nullptr, so each
// step of the binary, package, link chain needs only one null check.
const Value* object_member(const Value* object, std::string_view key) {
  if (!formats::is_object(object)) return nullptr;
  return object->find(key);
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Exactly 64 characters, each 0-9, a-f or A-F; either case passes here and the caller lowers it.
bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

// The profile values are appended as they are, with no percent-encoding, so a value holding "&" or
// "=" would change the query.
std::string latest_java17_url(std::string_view api_base,
                              const platform::JavaRuntimeProfile& profile) {
  std::string url(api_base);
  url.append(kLatestJava17Path)
      .append("?architecture=")
      .append(profile.architecture)
      .append("&image_type=")
      .append(profile.image_type)
      .append("&os=")
      .append(profile.os)
      .append("&vendor=")
      .append(profile.vendor);
  return url;
}

Result<RuntimePackage> query_java_runtime(const net::HttpClient& client, std::string_view api_base,
                                          const platform::JavaRuntimeProfile& profile) {
  auto response = client.send(net::Request::get(latest_java17_url(api_base, profile)));
  if (!response) return fail("Network error: " + response.error());
  // On a non-success status the body is still shown when it can be read, so the vendor's own error
  // text reaches the user.
  if (!response->head.success()) {
    std::string body =
        response->body ? net::body_text(*response->body) : std::string("Unable to read body");
    return fail("Adoptium API returned " + net::status_text(response->head.status) + ": " + body);
  }
  if (!response->body) return fail("Failed to parse JSON: " + response->body.error());
  auto parsed = formats::parse_value(*response->body);
  if (!parsed) return fail("Failed to parse JSON: " + std::string(net::kDecodeError));

  // Only element 0 is used; a reply that is not an array is treated like an empty one.
  const auto* list = parsed->get_if<Value::Array>();
  if (list == nullptr || list->empty()) {
    return fail("API returned empty array for OS: " + profile.os +
                ", Arch: " + profile.architecture);
  }
  const Value* binary = object_member(&list->front(), "binary");
  if (binary == nullptr) return fail("Missing 'binary' field");
  const Value* package = object_member(binary, "package");
  if (package == nullptr) return fail("Missing 'package' field in binary data");
  const Value* link = object_member(package, "link");
  const std::string* link_text = link != nullptr ? link->get_if<std::string>() : nullptr;
  if (link_text == nullptr) return fail("Missing or invalid 'link' string in package data");

  // The runtime is run once unpacked: take it only from the web, and only
  // with the checksum that lets the download be verified.
  if (!starts_with_ascii_nocase(*link_text, "https://") &&
      !starts_with_ascii_nocase(*link_text, "http://")) {
    return fail("Java runtime download link is not an http or https address: " + *link_text);
  }
  const Value* checksum = object_member(package, "checksum");
  const std::string* checksum_text =
      checksum != nullptr ? checksum->get_if<std::string>() : nullptr;
  if (checksum_text == nullptr || !is_sha256_hex(*checksum_text)) {
    return fail("Missing or invalid 'checksum' string in package data");
  }
  // Lowered so that a checksum the vendor writes in upper case and a lower-case digest of the same
  // bytes compare equal as text.
  std::string lower = *checksum_text;
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return RuntimePackage{*link_text, lower};
}

}  // namespace vesko::java_manager
