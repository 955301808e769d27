// Serves FrontendAssets to the web view under app://localhost/: each file is
// Brotli-unpacked on request and answered with its Content-Type; a missing
// key is a 404. The scheme is registered secure and CORS-enabled.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/frontend_assets.hpp"

namespace vesko::shell {

inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppOrigin = "app://localhost";

// `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const FrontendAssets& assets);

// Whether `uri` is a page of the program itself (app://localhost/...).
bool is_app_uri(const char* uri);

}  // namespace vesko::shell
