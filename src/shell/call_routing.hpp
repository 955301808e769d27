// Where a message of the page goes, decided without touching the window: the
// message's shape ({"id", "cmd", "args"}), then by its command: a shell
// command key passes the access list first; token protection and the
// launcher's own commands answer only the app's own pages. No GTK here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/json_value.hpp"
#include "shell/access_list.hpp"

namespace vesko::shell {

struct PageMessage {
  uint64_t id = 0;
  std::string command;
  formats::Value args;  // an empty object when the page sent none
};

// Fails when the text is not an object with a numeric id and a command name.
Result<PageMessage> parse_page_message(std::string_view text);

enum class Route { shell_command, protection, launcher_command, refused };

struct RouteDecision {
  Route route;
  std::string refusal;  // for Route::refused: the failure text for the page
};

RouteDecision route_call(std::string_view command, const CallOrigin& origin,
                         const AccessAuthority& authority);

}  // namespace vesko::shell
