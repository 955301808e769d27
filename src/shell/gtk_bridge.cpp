/*
 * Connects the web view's script messages to a C++ callback and sends replies and events back as
 * evaluated scripts. Calls from other threads move to the main thread through run_on_main and hold
 * only a weak reference, so a bridge that is already destroyed drops them. weak_from_this works
 * only when the bridge is owned by a shared_ptr. Events emitted before page_loaded are queued in
 * order and replayed by it, while settle scripts are never queued.
 */
#include "shell/gtk_bridge.hpp"

#include "shell/bridge_script.hpp"
#include "shell/main_thread.hpp"

namespace vesko::shell {

namespace {

void add_user_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

GtkBridge::GtkBridge(bool draws_without_gpu) : content_(webkit_user_content_manager_new()) {
  add_user_script(content_, std::string(bridge_user_script()));
  add_user_script(content_, rendering_user_script(draws_without_gpu));
  // The signal is connected before the handler is registered, so even the first message reaches
  // on_script_message.
  g_signal_connect(content_, (std::string("script-message-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content_, kBridgeHandler);
}

GtkBridge::~GtkBridge() {
  // Disconnecting first keeps a late signal from reaching a freed bridge.
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
}

void GtkBridge::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer data) {
  auto* self = static_cast<GtkBridge*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Non-string messages, and any message that arrives before a callback or view is set, are
  // dropped without an answer.
  if (!jsc_value_is_string(value) || !self->on_message || self->view_ == nullptr) return;
  char* text = jsc_value_to_string(value);
  const char* uri = webkit_web_view_get_uri(self->view_);
  std::string message(text);
  g_free(text);
  self->on_message(std::move(message), uri ? uri : "");
}

void GtkBridge::evaluate(const std::string& script) {
  if (view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkBridge::page_loaded() {
  loaded_ = true;
  // The queue is moved out and cleared, so an emit made during the replay starts a fresh queue.
  auto queued = std::move(queued_events_);
  queued_events_.clear();
  for (const auto& script : queued) evaluate(script);
}

void GtkBridge::settle(uint64_t id, bool ok, std::string value_js) {
  std::weak_ptr<GtkBridge> weak = weak_from_this();
  run_on_main([weak, script = settle_script(id, ok, value_js)] {
    if (auto self = weak.lock()) self->evaluate(script);
  });
}

void GtkBridge::emit(std::string event, std::string payload_json) {
  std::weak_ptr<GtkBridge> weak = weak_from_this();
  run_on_main([weak, script = emit_script(event, payload_json)] {
    auto self = weak.lock();
    if (!self) return;
    if (self->loaded_) {
      self->evaluate(script);
    } else {
      self->queued_events_.push_back(script);
    }
  });
}

}  // namespace vesko::shell
