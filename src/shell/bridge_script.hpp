// The page side of the script bridge, and the script snippets the native side
// evaluates to answer calls and deliver events. No GTK here.
//
// Message shape between the page and the native side:
//  - The user script (document start, top frame) defines the non-writable
//    `window.__VESKO__ = { invoke(cmd, args) -> Promise, listen(event, handler)
//    -> unlisten }`. invoke posts the JSON string {"id": n, "cmd": "<name>",
//    "args": {...}} to `window.webkit.messageHandlers.vesko.postMessage`.
//  - The native side answers with `window.__VESKO_IPC__.settle(id, true,
//    <result JSON>)` or `settle(id, false, "<failure text>")`, and delivers
//    events with `window.__VESKO_IPC__.emit("<event>", <payload JSON>)`; a
//    listener's handler receives the payload. Events sent before the page
//    has loaded wait until it has.
//  - cmd: the twelve launcher commands by name ("setup_java", ...); shell
//    commands by command key ("plugin:window|minimize", "plugin:store|get"
//    {path, key} -> {"exists": bool, "value": any}, ...); and, for the app's
//    own pages only, "shell:protect" / "shell:unprotect" {text} -> text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesko::shell {

// The name of the script message handler.
inline constexpr const char* kBridgeHandler = "vesko";

// The user script injected at document start into the top frame.
std::string_view bridge_user_script();

// A user script for document start that tells the page how it is drawn:
// `window.__VESKO_RENDERING__` is "software" (no graphics processor) or
// "hardware".
std::string rendering_user_script(bool software);

// A JavaScript string literal holding `text` (valid UTF-8 assumed).
std::string js_string(std::string_view text);

// `window.__VESKO_IPC__.settle(id, ok, value)`; `value_js` is a JavaScript
// expression (JSON text, or js_string of a failure text).
std::string settle_script(uint64_t id, bool ok, std::string_view value_js);

// `window.__VESKO_IPC__.emit("event", payload)`.
std::string emit_script(std::string_view event, std::string_view payload_json);

}  // namespace vesko::shell
