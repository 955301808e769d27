#include "shell/bridge_script.hpp"

#include <cstdio>

namespace vesko::shell {

std::string_view bridge_user_script() {
  static constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.__VESKO__) return;
  const handler = window.webkit.messageHandlers.vesko;
  const pending = new Map();
  const listeners = new Map();
  let seq = 0;
  const invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      const id = ++seq;
      pending.set(id, { resolve, reject });
      try {
        handler.postMessage(JSON.stringify({ id, cmd, args }));
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  const listen = (event, callback) => {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = { callback };
    set.add(entry);
    invoke("plugin:event|listen", { event }).catch((error) => console.error(error));
    return () => {
      if (set.delete(entry)) invoke("plugin:event|unlisten", { event }).catch(() => {});
    };
  };
  const ipc = Object.freeze({
    settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value);
      else call.reject(value);
    },
    emit(event, payload) {
      const set = listeners.get(event);
      if (!set) return;
      for (const entry of [...set]) {
        try {
          entry.callback(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
  });
  Object.defineProperty(window, "__VESKO_IPC__", { value: ipc });
  Object.defineProperty(window, "__VESKO__", { value: Object.freeze({ invoke, listen }) });
})();
)JS";
  return kScript;
}

std::string js_string(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end a line in older script grammars.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string settle_script(uint64_t id, bool ok, std::string_view value_js) {
  return "window.__VESKO_IPC__&&window.__VESKO_IPC__.settle(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + std::string(value_js) + ");";
}

std::string emit_script(std::string_view event, std::string_view payload_json) {
  return "window.__VESKO_IPC__&&window.__VESKO_IPC__.emit(" + js_string(event) + "," +
         std::string(payload_json) + ");";
}

}  // namespace vesko::shell
