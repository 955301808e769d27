// The application context: the one value from which the shell builds the
// application (identity, the one window definition, icon, front end, access
// authority). Built once, on the context thread, from constants only. No GTK.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/launcher_version.hpp"
#include "core/result.hpp"
#include "shell/access_list.hpp"
#include "shell/frontend_assets.hpp"

namespace vesko::shell {

struct WindowDefinition {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800.0, height = 600.0;
  bool center = false, resizable = true, maximizable = true, decorations = true,
       transparent = false;
  // Defaults the window keeps.
  bool create = true, visible = true, focus = true, minimizable = true, closable = true,
       shadow = true, drag_drop_enabled = true, allow_link_preview = true;
  bool fullscreen = false, maximized = false, always_on_top = false, skip_taskbar = false,
       incognito = false, zoom_hotkeys_enabled = false;
  std::optional<bool> devtools;  // absent: the shell decides (debug builds only)
};

struct SecuritySettings {
  std::optional<std::string> csp;  // absent
  bool freeze_prototype = false;
  bool asset_protocol = false;
  bool isolation_pattern = false;
  std::vector<std::string> capabilities;  // empty
};

struct ParsedUrl {
  std::string scheme, host, path;
  int port = -1;
};

struct BuildSettings {
  ParsedUrl dev_url;
  std::string frontend_dist;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowDefinition> windows;
  SecuritySettings security;
  bool tray_icon = false;
  bool global_script_object = false;
  bool gtk_application_id = false;
  BuildSettings build;
  std::map<std::string, std::string> plugin_settings;  // empty
};

struct SemanticVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre, build;
  std::string text() const;
};

struct PackageIdentity {
  std::string name;
  SemanticVersion version;
  std::string package_name;
};

struct WindowIcon {
  uint32_t width, height;
  std::span<const unsigned char> rgba;
};

struct AppContext {
  AppConfiguration config;
  PackageIdentity package;
  std::unique_ptr<FrontendAssets> assets;
  std::optional<WindowIcon> default_window_icon;
  std::optional<std::vector<unsigned char>> app_icon;  // absent
  std::unique_ptr<AccessAuthority> authority;
  std::optional<std::vector<std::string>> plugin_global_scripts;  // absent
};

// The fixed inputs whose parsing can fail; tests replace them.
struct ContextInputs {
  std::string dev_url = "http://localhost:1420/";
  std::string version{kLauncherVersion};
  Capability capability = main_window_capability();
};

// Builds the context; an error is a stop of the context thread.
Result<AppContext> build_app_context(FrontendAssets assets, const ContextInputs& inputs = {});

Result<SemanticVersion> parse_semver(std::string_view text);
Result<ParsedUrl> parse_absolute_url(std::string_view text);

// The 32x32 RGBA window icon (4,096 bytes).
WindowIcon default_window_icon();

}  // namespace vesko::shell
