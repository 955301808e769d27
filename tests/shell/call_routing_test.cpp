/*
 * route_call sends each page call down one of four routes: the shell's plugin commands, the
 * protection handler, the launcher's command table, or refusal. The route depends on the command
 * name, the calling origin and the access authority. parse_page_message decodes the page's JSON
 * text into an id, a command name and an args value.
 */
#include "shell/call_routing.hpp"

#include <gtest/gtest.h>

namespace vesko::shell {
namespace {

AccessAuthority main_authority() {
  PermissionCatalogue catalogue = build_permission_catalogue();
  auto list = resolve_access_list(catalogue, main_window_capability());
  return AccessAuthority(std::move(catalogue), std::move(*list));
}

TEST(CallRouting, RoutesByCommandAndOrigin) {
  const AccessAuthority authority = main_authority();
  const CallOrigin app{"main", "main", true, "app://localhost/index.html"};
  const CallOrigin foreign{"main", "main", false, "https://example.org/"};
  struct Case {
    const char* command;
    // Held by reference, which is valid because app and foreign outlive the cases array in the
    // same scope.
    const CallOrigin& origin;
    Route route;
  };
  // The foreign origin is refused on every route, including shell:unprotect and launcher commands,
  // while the app origin reaches each one.
  const Case cases[] = {
      {"plugin:window|minimize", app, Route::shell_command},
      {"plugin:window|maximize", app, Route::refused},
      {"plugin:window|minimize", foreign, Route::refused},
      {"shell:protect", app, Route::protection},
      {"shell:unprotect", foreign, Route::refused},
      {"download_launcher_update", app, Route::launcher_command},
      {"download_launcher_update", foreign, Route::refused},
      {"no_such_command", app, Route::launcher_command},  // the table says not found
  };
  for (const auto& c : cases) {
    EXPECT_EQ(route_call(c.command, c.origin, authority).route, c.route) << c.command;
  }
  // Launcher commands refused for a foreign page carry this text naming the command.
  EXPECT_EQ(route_call("setup_java", foreign, authority).refusal,
            "command setup_java is not available to this page");
}

TEST(CallRouting, PageMessages) {
  auto message =
      parse_page_message(R"({"id":3,"cmd":"plugin:store|get","args":{"path":".auth.dat"}})");
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message->id, 3u);
  EXPECT_EQ(message->command, "plugin:store|get");
  EXPECT_EQ(formats::write_compact(message->args), R"({"path":".auth.dat"})");
  // A message without args gets an empty object.
  auto no_args = parse_page_message(R"({"id":4,"cmd":"setup_java"})");
  ASSERT_TRUE(no_args.ok());
  EXPECT_EQ(formats::write_compact(no_args->args), "{}");
  // Refused inputs: empty text, a non-object, a missing, string or negative id, a non-string cmd,
  // and text after the object.
  for (const char* bad :
       {"", "[]", R"({"cmd":"x"})", R"({"id":"1","cmd":"x"})", R"({"id":-1,"cmd":"x"})",
        R"({"id":1,"cmd":2})", R"({"id":1,"cmd":"x"} trailing)"}) {
    EXPECT_FALSE(parse_page_message(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace vesko::shell
