/*
 * Builds the AppContext from fixed constants and ContextInputs. It parses the development URL with
 * GLib and the version text as a semantic version, expands the capability into an access list, and
 * attaches the embedded window icon. build_app_context stops at the first parse or resolve failure
 * and returns that error.
 */
#include "shell/app_context.hpp"

#include <glib.h>

#include <charconv>

namespace vesko::shell {

extern const unsigned char kWindowIconPixels[];
extern const std::size_t kWindowIconPixels_size;

namespace {

// Accepts only a whole run of decimal digits with no leading zero: "7" and "10" pass, while "07",
// "" and "1a" fail, as does a value too large for uint64_t. The error quotes the whole version
// text, not just the part.
Result<uint64_t> parse_number(std::string_view part, std::string_view text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
      (part.size() > 1 && part[0] == '0')) {
    return fail("unexpected version text `" + std::string(text) + "`");
  }
  return value;
}

// Each dot-separated identifier must be non-empty and made of ASCII letters, digits and hyphens.
// "rc.1" passes; "", "rc." and "rc..1" fail.
bool valid_identifiers(std::string_view ids) {
  if (ids.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = ids.find('.', start);
    std::string_view id = ids.substr(start, dot == std::string_view::npos ? ids.npos : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      if (!g_ascii_isalnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Overrides WindowDefinition's defaults for the one window: a fixed 1200x800 size, centred, with
// no decorations and a transparent background.
WindowDefinition main_window() {
  WindowDefinition w;
  w.label = "main";
  w.url = "index.html";
  w.title = "vesko-launcher";
  w.width = 1200.0;
  w.height = 800.0;
  w.center = true;
  w.resizable = false;
  w.maximizable = false;
  w.decorations = false;
  w.transparent = true;
  return w;
}

}  // namespace

// Rebuilds the text form, so major 1, minor 2, patch 3, pre "rc.1" and build "b5" give
// "1.2.3-rc.1+b5".
std::string SemanticVersion::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

// Build metadata is split off at the first '+' before the pre-release is split at the first '-',
// so "1.2.3-rc-1+b-2" gives pre "rc-1" and build "b-2".
Result<SemanticVersion> parse_semver(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  if (auto plus = core.find('+'); plus != core.npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!valid_identifiers(v.build))
      return fail("invalid build metadata in `" + std::string(text) + "`");
  }
  if (auto dash = core.find('-'); dash != core.npos) {
    v.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!valid_identifiers(v.pre))
      return fail("invalid pre-release in `" + std::string(text) + "`");
  }
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) == (dot == core.npos)) {
      return fail("unexpected version text `" + std::string(text) +
                  "`: expected major.minor.patch");
    }
    parts[i] = core.substr(0, dot);
    core = dot == core.npos ? std::string_view() : core.substr(dot + 1);
  }
  uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = parse_number(parts[i], text);
    if (!n) return std::move(n).take_error();
    *fields[i] = *n;
  }
  return v;
}

Result<ParsedUrl> parse_absolute_url(std::string_view text) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_NONE, &error);
  if (uri == nullptr) {
    // The GError message is copied into the string before the error is freed.
    std::string message = error ? error->message : "invalid URL";
    if (error) g_error_free(error);
    return fail("invalid URL `" + std::string(text) + "`: " + message);
  }
  // A URI without a host gets an empty host string.
  ParsedUrl url{g_uri_get_scheme(uri), g_uri_get_host(uri) ? g_uri_get_host(uri) : "",
                g_uri_get_path(uri), g_uri_get_port(uri)};
  g_uri_unref(uri);
  return url;
}

WindowIcon default_window_icon() {
  return WindowIcon{32, 32,
                    std::span<const unsigned char>(kWindowIconPixels, kWindowIconPixels_size)};
}

// The catalogue is moved into the authority after the list is resolved from it, so the authority
// keeps the same catalogue its list came from. On any failure, the already moved assets are
// dropped together with the partial context.
Result<AppContext> build_app_context(FrontendAssets assets, const ContextInputs& inputs) {
  AppContext context;
  AppConfiguration& config = context.config;
  config.product_name = "vesko-launcher";
  config.version = kLauncherVersion;
  config.identifier = "com.quorrel.vesko-launcher";
  config.windows = {main_window()};
  auto dev_url = parse_absolute_url(inputs.dev_url);
  if (!dev_url) return std::move(dev_url).take_error();
  config.build = BuildSettings{std::move(*dev_url), "../dist"};
  context.assets = std::make_unique<FrontendAssets>(std::move(assets));
  auto version = parse_semver(inputs.version);
  if (!version) return std::move(version).take_error();
  context.package = PackageIdentity{"vesko-launcher", std::move(*version), "vesko-launcher"};
  PermissionCatalogue catalogue = build_permission_catalogue();
  auto list = resolve_access_list(catalogue, inputs.capability);
  if (!list) return std::move(list).take_error();
  context.authority = std::make_unique<AccessAuthority>(std::move(catalogue), std::move(*list));
  context.default_window_icon = default_window_icon();
  return context;
}

}  // namespace vesko::shell
