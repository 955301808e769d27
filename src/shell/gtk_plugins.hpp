// The shell commands that map onto GTK and WebKit: window, webview, app and
// event. Main thread only.
#pragma once

#include "shell/plugin_table.hpp"

namespace vesko::shell {

class Application;

void add_gtk_plugins(PluginTable& table, Application& app);

}  // namespace vesko::shell
