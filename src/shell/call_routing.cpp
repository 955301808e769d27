/*
 * Turns the page's message text into a PageMessage and picks its route from the command's prefix
 * and the caller's origin. The two steps are independent, and neither touches the window.
 */
#include "shell/call_routing.hpp"

namespace vesko::shell {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kShellPrefix = "shell:";

}  // namespace

Result<PageMessage> parse_page_message(std::string_view text) {
  auto parsed = formats::parse_value(text);
  if (!parsed) return fail("malformed message from the page: " + parsed.error());
  const formats::Value* id = parsed->find("id");
  const formats::Value* cmd = parsed->find("cmd");
  const uint64_t* id_number = id ? id->get_if<uint64_t>() : nullptr;
  const std::string* command = cmd ? cmd->get_if<std::string>() : nullptr;
  if (id_number == nullptr || command == nullptr) {
    return fail("malformed message from the page: it needs a numeric id and a command name");
  }
  // An "args" that is present but not an object, such as null, is kept as sent; ArgReader then
  // rejects it as not a JSON object.
  PageMessage message{*id_number, *command, formats::Value::object()};
  if (const formats::Value* args = parsed->find("args")) message.args = *args;
  return message;
}

RouteDecision route_call(std::string_view command, const CallOrigin& origin,
                         const AccessAuthority& authority) {
  // This prefix is tested before the origin, so a page outside the app reaches a "plugin:" command
  // whenever the access list admits it.
  if (command.starts_with(kPluginPrefix)) {
    if (Status admitted = authority.check(command, origin); !admitted) {
      return {Route::refused, admitted.error()};
    }
    return {Route::shell_command, {}};
  }
  // Everything else is for the launcher's own pages only.
  if (!origin.local) {
    return {Route::refused, "command " + std::string(command) + " is not available to this page"};
  }
  // "shell:x" from a remote page was already refused above; from a local page it goes to
  // protection.
  if (command.starts_with(kShellPrefix)) return {Route::protection, {}};
  return {Route::launcher_command, {}};
}

}  // namespace vesko::shell
