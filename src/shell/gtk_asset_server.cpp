#include "shell/gtk_asset_server.hpp"

#include <cstring>
#include <string>

namespace vesko::shell {

namespace {

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string_view type,
             std::string body) {
  const gsize size = body.size();
  // The body is copied here, so the string may be destroyed after this call.
  GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, reason);
  const std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The header makes the type visible to fetch() too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops this function's own references once the request has been finished.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const FrontendAssets*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (!is_app_uri(uri)) {
    respond(request, 404, "Not Found", "text/plain", "Not Found");
    return;
  }
  if (path.empty() || path == "/") path = "/index.html";
  const AssetFile* file = assets.find(path);
  if (file == nullptr) {
    respond(request, 404, "Not Found", "text/plain", "Not Found");
    return;
  }
  auto bytes = unpack(*file);
  if (!bytes) {
    // The body of this answer is the damage text from unpack.
    respond(request, 500, "Internal Server Error", "text/plain", bytes.error());
    return;
  }
  respond(request, 200, "OK", content_type_for(path), std::move(*bytes));
}

}  // namespace

bool is_app_uri(const char* uri) {
  static constexpr char kPrefix[] = "app://localhost/";
  return uri != nullptr && std::strncmp(uri, kPrefix, sizeof kPrefix - 1) == 0;
}

void register_asset_scheme(WebKitWebContext* context, const FrontendAssets& assets) {
  // The assets pointer is passed as user data with no destroy function, which is why assets must
  // outlive the context.
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_request,
                                         const_cast<FrontendAssets*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace vesko::shell
