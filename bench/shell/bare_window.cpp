// The reference for the start-up benchmark: a bare WebKitGTK window of the
// same size loading the launcher's own front end, served as the launcher
// serves it (the embedded files through the app:// scheme), or with
// "--static" a small static page; it prints the monotonic clock
// (nanoseconds) when the page has finished loading. None of the launcher's
// own start-up runs here.
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/frontend_assets.hpp"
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
  const bool static_page = argc > 1 && std::strcmp(argv[1], "--static") == 0;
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
