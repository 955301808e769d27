/*
 * Wires GTK, WebKit and the shell objects together and runs the main loop. build must run once
 * before run. It stores the context, chooses the painting mode and opens the display. It then
 * resolves the data folder and creates the web context with the asset scheme, followed by the
 * bridge, window and call router. Finally it connects the window's callbacks to the bridge and
 * router. run loads the first window's page and blocks in gtk_main; exit can be requested from any
 * thread through run_on_main, and the process ends with _exit.
 */
#include "shell/application.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "platform/environment.hpp"
#include "platform/folders.hpp"
#include "shell/call_router.hpp"
#include "shell/gpu_probe.hpp"
#include "shell/gtk_asset_server.hpp"
#include "shell/gtk_bridge.hpp"
#include "shell/gtk_window.hpp"
#include "shell/main_thread.hpp"

namespace vesko::shell {

namespace {

#ifdef VESKO_WEBDRIVER
constexpr bool kAutomation = true;
#else
constexpr bool kAutomation = false;
#endif

// For example, data goes to <data_dir>/webkit/data and cache to <data_dir>/webkit/cache. The local
// manager reference is released once the context has been created with it.
WebKitWebContext* make_web_context(const std::filesystem::path& data_dir) {
  // WebKit's own data and cache live under the application-data folder.
  const std::string data = (data_dir / "webkit" / "data").string();
  const std::string cache = (data_dir / "webkit" / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace

Application::Application() : runtime_(std::make_unique<Runtime>()) {}

Application::~Application() = default;

Status Application::build(AppContext context) {
  context_ = std::move(context);
  // The painting choice is made before GTK opens the display, and its result is passed to the
  // bridge below.
  const bool software = choose_webkit_painting();
  if (!gtk_init_check(nullptr, nullptr))
    return fail("failed to initialize GTK: cannot open display");
  g_set_prgname(context_.config.product_name.c_str());
  g_set_application_name(context_.config.product_name.c_str());
  auto roaming = platform::roaming_app_data_dir(platform::ProcessEnvironment::instance());
  if (!roaming) return std::move(roaming).take_error();
  // The folder is the roaming application-data folder plus the identifier, for example
  // ".../com.quorrel.vesko-launcher".
  data_dir_ = *roaming / context_.config.identifier;
  // Checked here because the window is built from windows.front() below.
  if (context_.config.windows.empty()) return fail("no window is defined");

  WebKitWebContext* web = make_web_context(data_dir_);
  register_asset_scheme(web, *context_.assets);
  bridge_ = std::make_shared<GtkBridge>(software);
  if (kAutomation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    // When an automation session starts, it reports the package name and version. When the session
    // asks for a web view, it is given the existing window's view, or null if there is no window,
    // rather than a new one.
    g_signal_connect(
        web, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          auto* app = static_cast<Application*>(self);
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, app->context_.package.name.c_str());
          const auto& v = app->context_.package.version;
          webkit_application_info_set_version(info, v.major, v.minor, v.patch);
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          g_signal_connect(
              session, "create-web-view",
              G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                auto* app = static_cast<Application*>(self);
                return app->window_ ? app->window_->view() : nullptr;
              }),
              app);
        }),
        this);
  }
  window_ =
      std::make_unique<ShellWindow>(context_.config.windows.front(), context_.default_window_icon,
                                    web, bridge_->content(), kAutomation);
  // The reference returned by make_web_context is released once the window has been built with it.
  g_object_unref(web);
  bridge_->attach(window_->view());
  // The router is created before the callbacks that call through router_ are installed.
  router_ = std::make_unique<CallRouter>(*this);
  bridge_->on_message = [this](std::string message, std::string uri) {
    router_->handle(std::move(message), std::move(uri));
  };
  window_->on_load_finished = [this] {
    bridge_->page_loaded();
    if (page_observer_) page_observer_();
  };
  window_->on_external_link = [this](const std::string& uri) { router_->open_external(uri); };
  // Detaching the bridge from the view and then quitting the loop lets run continue with
  // exit_code_, which is 0 unless exit set it.
  window_->on_destroyed = [this] {
    bridge_->attach(nullptr);
    gtk_main_quit();
  };
  return {};
}

void Application::exit(int code) {
  // Writing exit_code_ on the main thread keeps it ordered with run, which reads it after gtk_main
  // returns.
  run_on_main([this, code] {
    exit_code_ = code;
    gtk_main_quit();
  });
}

void Application::run() {
  // The page address is kAppOrigin followed by "/" and the definition's url, for example
  // ".../index.html".
  window_->load(std::string(kAppOrigin) + "/" + window_->definition().url);
  window_->present();
  gtk_main();
  // Nothing runs at exit: running tasks end with the process.
  std::fflush(stdout);
  std::fflush(stderr);
  // _exit skips destructors and atexit handlers, so stdout and stderr are flushed first to keep
  // buffered output.
  _exit(exit_code_);
}

}  // namespace vesko::shell
