// The script bridge's native end on WebKitGTK: the user script, the one
// script message handler, and answers and events marshalled to the GTK main
// thread. Events sent before the page has loaded wait for it.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesko::shell {

class GtkBridge : public std::enable_shared_from_this<GtkBridge> {
 public:
  // `draws_without_gpu`: what the page is told of how it is drawn.
  explicit GtkBridge(bool draws_without_gpu);
  ~GtkBridge();

  WebKitUserContentManager* content() const { return content_; }
  // The view the answers go to; null once the window is gone.
  void attach(WebKitWebView* view) { view_ = view; }
  void page_loaded();

  // A message from the page (main thread): the JSON text and the page's URI.
  std::function<void(std::string message, std::string page_uri)> on_message;

  // Thread-safe: answer call `id`; `value_js` is JSON text or a JS string.
  void settle(uint64_t id, bool ok, std::string value_js);
  // Thread-safe: deliver an event with its payload (JSON text).
  void emit(std::string event, std::string payload_json);

 private:
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self);
  void evaluate(const std::string& script);

  WebKitUserContentManager* content_;
  WebKitWebView* view_ = nullptr;
  bool loaded_ = false;
  std::vector<std::string> queued_events_;
};

}  // namespace vesko::shell
