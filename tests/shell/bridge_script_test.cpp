/*
 * Checks the JavaScript the shell sends into the page. settle_script answers a pending call by id
 * with an ok flag and a payload, and emit_script delivers a named event with a JSON payload. Both
 * are guarded by window.__VESKO_IPC__&& so they do nothing before the bridge exists. js_string
 * turns failure text into a string literal. The user scripts define the bridge objects once and
 * record whether rendering is software or hardware.
 */
#include "shell/bridge_script.hpp"

#include <gtest/gtest.h>

namespace vesko::shell {
namespace {

TEST(BridgeScript, AnswersAndEventsAreScriptCalls) {
  EXPECT_EQ(settle_script(7, true, R"({"a":1})"),
            R"(window.__VESKO_IPC__&&window.__VESKO_IPC__.settle(7,true,{"a":1});)");
  // Failure texts go through js_string, so the payload is a quoted literal rather than raw JSON as
  // in the success case.
  EXPECT_EQ(
      settle_script(8, false, js_string("Not allowed to open url file:///x")),
      R"(window.__VESKO_IPC__&&window.__VESKO_IPC__.settle(8,false,"Not allowed to open url file:///x");)");
  EXPECT_EQ(
      emit_script("download-progress", R"({"downloaded_bytes":1,"total_bytes":2})"),
      R"(window.__VESKO_IPC__&&window.__VESKO_IPC__.emit("download-progress",{"downloaded_bytes":1,"total_bytes":2});)");
}

TEST(BridgeScript, FailureTextsCannotBreakOutOfTheirString) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},
      {"quote \" and \\ back", R"("quote \" and \\ back")"},
      {"line\nbreak\r\t", R"("line\nbreak\r\t")"},
      {"\x01", R"("\u0001")"},
      {"</script>", R"("</script>")"},
      {"Сборка не найдена в manifest.", R"("Сборка не найдена в manifest.")"},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(js_string(text), literal) << text;
}

TEST(BridgeScript, UserScriptDefinesTheBridgeOnce) {
  const std::string_view script = bridge_user_script();
  EXPECT_NE(script.find("window.webkit.messageHandlers.vesko"), std::string_view::npos);
  EXPECT_NE(script.find("\"__VESKO__\""), std::string_view::npos);
  EXPECT_NE(script.find("\"__VESKO_IPC__\""), std::string_view::npos);
  // This early return keeps a second injection from redefining the bridge.
  EXPECT_NE(script.find("if (window.__VESKO__) return;"), std::string_view::npos);
}

TEST(BridgeScript, RenderingScriptTellsThePageHowItIsDrawn) {
  // true selects "software" and false "hardware".
  EXPECT_EQ(rendering_user_script(true),
            "Object.defineProperty(window, \"__VESKO_RENDERING__\", { value: \"software\" });\n");
  EXPECT_EQ(rendering_user_script(false),
            "Object.defineProperty(window, \"__VESKO_RENDERING__\", { value: \"hardware\" });\n");
}

}  // namespace
}  // namespace vesko::shell
