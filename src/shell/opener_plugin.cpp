/*
 * Fills the plugin table with the opener's three commands and with failing stubs for admitted keys
 * of unsupported modules. The handlers capture raw pointers to the opener and the authority, so
 * both must outlive the table. Each handler decodes its arguments with an ArgReader and turns the
 * opener's Status into a JSON result.
 */
#include "shell/command_args.hpp"
#include "shell/plugin_table.hpp"

namespace vesko::shell {

using formats::Value;

namespace {

// Turns a Status into a command result: the error text on failure, and a default-constructed Value
// on success.
Result<Value> done(Status s) {
  if (!s) return std::move(s).take_error();
  return Value();
}

}  // namespace

void add_opener_plugin(PluginTable& t, Opener& opener, const AccessAuthority& authority) {
  Opener* o = &opener;
  const AccessAuthority* auth = &authority;
  t["plugin:opener|open_url"] = [o, auth](const Value& args) -> Result<Value> {
    ArgReader a(args, "open_url");
    const std::string url = a.required_string("url");
    if (a.failed()) return a.error();
    // Only open_url asks the authority before acting; the two path commands below go straight to
    // the opener.
    if (Status allowed = auth->check_open_url(url); !allowed)
      return std::move(allowed).take_error();
    return done(o->open_url(url));
  };
  t["plugin:opener|open_path"] = [o](const Value& args) -> Result<Value> {
    ArgReader a(args, "open_path");
    const std::string path = a.required_path("path");
    if (a.failed()) return a.error();
    return done(o->open_path(path));
  };
  t["plugin:opener|reveal_item_in_dir"] = [o](const Value& args) -> Result<Value> {
    ArgReader a(args, "reveal_item_in_dir");
    const std::string path = a.required_path("path");
    if (a.failed()) return a.error();
    return done(o->reveal_item_in_dir(path));
  };
}

void add_unsupported_modules(PluginTable& t, const AccessAuthority& authority) {
  // Only keys the access list admits get a stub, so a key that is not admitted stays absent from
  // the table.
  for (const auto& [key, rules] : authority.list().allowed) {
    for (const char* module :
         {"plugin:menu|", "plugin:tray|", "plugin:image|", "plugin:resources|"}) {
      // rfind with position 0 is a prefix test: "plugin:tray|new" matches "plugin:tray|".
      if (key.rfind(module, 0) != 0) continue;
      // The key is captured by copy, since the loop binding refers into the authority's list.
      t[key] = [key = key](const Value&) -> Result<Value> {
        return fail(key + " is not supported on this platform");
      };
    }
  }
}

}  // namespace vesko::shell
