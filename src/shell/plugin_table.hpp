// The shell commands the page may call, by command key
// ("plugin:window|minimize"): each a function of its JSON arguments giving a
// JSON value or one failure text. Run on the main thread after the access
// check. No GTK here.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/result.hpp"
#include "formats/json_value.hpp"
#include "shell/access_list.hpp"
#include "shell/opener.hpp"
#include "shell/store_files.hpp"

namespace vesko::shell {

using PluginHandler = std::function<Result<formats::Value>(const formats::Value& args)>;
using PluginTable = std::map<std::string, PluginHandler, std::less<>>;

// The store: load, get, set, save, clear and the rest, on named store files.
// Arguments: {path} and, where a key is involved, {key} (and {value} for set).
void add_store_plugin(PluginTable& table, StoreFiles& stores);

// The opener: open_url (checked against the URL scope), open_path,
// reveal_item_in_dir.
void add_opener_plugin(PluginTable& table, Opener& opener, const AccessAuthority& authority);

// path: basename, dirname, extname, is_absolute, join, normalize, resolve,
// resolve_directory.
void add_path_plugin(PluginTable& table);

// Every admitted key of a module this platform has no counterpart for (menu,
// tray, image, resources) answers that it is not supported.
void add_unsupported_modules(PluginTable& table, const AccessAuthority& authority);

}  // namespace vesko::shell
