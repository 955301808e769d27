/*
 * Produces the page-side user script and the short scripts the native side evaluates to answer
 * calls and deliver events. The user script keeps pending calls keyed by an increasing id, plus a
 * set of listeners per event. settle_script and emit_script call into the __VESKO_IPC__ object it
 * defines, each guarded so it does nothing when that object is missing.
 */
#include "shell/bridge_script.hpp"

#include "formats/json_writer.hpp"

namespace vesko::shell {

std::string_view bridge_user_script() {
  // The early return keeps a second run from replacing the pending map. invoke rejects at once and
  // drops its entry if postMessage throws. The unlisten function sends its message only when the
  // entry was still present, so calling it twice sends once. settle ignores unknown or already
  // settled ids. emit loops over a copy so handlers may unlisten during delivery, and one throwing
  // handler does not stop the rest.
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

std::string rendering_user_script(bool software) {
  // With software true, the result is Object.defineProperty(window, "__VESKO_RENDERING__", {
  // value: "software" }); followed by a newline.
  return std::string(R"JS(Object.defineProperty(window, "__VESKO_RENDERING__", { value: ")JS") +
         (software ? "software" : "hardware") + "\" });\n";
}

std::string js_string(std::string_view text) {
  // A JSON string is a valid script string literal.
  std::string out;
  formats::append_json_string(out, text);
  return out;
}

std::string settle_script(uint64_t id, bool ok, std::string_view value_js) {
  // value_js is inserted unescaped, so callers must pass JSON text or js_string output.
  return "window.__VESKO_IPC__&&window.__VESKO_IPC__.settle(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + std::string(value_js) + ");";
}

std::string emit_script(std::string_view event, std::string_view payload_json) {
  // The event name is quoted through js_string, while the payload is inserted as raw JSON.
  return "window.__VESKO_IPC__&&window.__VESKO_IPC__.emit(" + js_string(event) + "," +
         std::string(payload_json) + ");";
}

}  // namespace vesko::shell
