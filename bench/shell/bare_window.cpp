// The reference for the start-up benchmark: a bare WebKitGTK window of the
// same size loading the launcher's own front end, served as the launcher
// serves it (the embedded files through the app:// scheme), or with
// "--static" a small static page; it prints the monotonic clock
// (nanoseconds) when the page has finished loading. None of the launcher's
// own start-up runs here. It paints as WebKitGTK does by default; with
// "--painting-as-launcher" it paints as the launcher does, with WebKit's own
// processor painting when no graphics processor can be opened.
//
//   vesko_bare_window [--static] [--painting-as-launcher]
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/frontend_assets.hpp"
#include "shell/gpu_probe.hpp"
#include "shell/gtk_asset_server.hpp"

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>bare</title>"
    "<style>html,body{margin:0;height:100%;background:#14161c;color:#e8eaf0;"
    "font-family:system-ui}main{display:flex;height:100%;align-items:center;"
    "justify-content:center}</style></head><body><main><h1>bare window</h1></main>"
    "<script>document.title='bare';</script></body></html>";

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("load-finished %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool static_page = false;
  bool painting_as_launcher = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--static") == 0) {
      static_page = true;
    } else if (std::strcmp(argv[i], "--painting-as-launcher") == 0) {
      painting_as_launcher = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (painting_as_launcher) vesko::shell::choose_webkit_painting();
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  const vesko::shell::FrontendAssets assets = vesko::shell::embedded_frontend_assets();
  if (!static_page) vesko::shell::register_asset_scheme(webkit_web_context_get_default(), assets);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (static_page) {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, nullptr);
  } else {
    const std::string page = std::string(vesko::shell::kAppOrigin) + "/index.html";
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page.c_str());
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
