// Routes every message of the page: it reads {"id", "cmd", "args"}, checks
// where the call comes from, then hands it to the shell's plugins (after the
// access list), to token protection (the app's own pages only) or to the
// launcher's command table (the app's own pages only). Main thread.
#pragma once

#include <memory>
#include <string>

#include "shell/command_table.hpp"
#include "shell/opener.hpp"
#include "shell/plugin_table.hpp"
#include "shell/store_files.hpp"

namespace vesko::shell {

class Application;
class BridgeEventSink;

class CallRouter {
 public:
  explicit CallRouter(Application& app);
  ~CallRouter();

  // One message from the page.
  void handle(std::string message, std::string page_uri);
  // A link the page tried to open outside the app: the system browser, if
  // the opener's URL scope admits it.
  void open_external(const std::string& uri);

  EventSink& events();

 private:
  void protection(const std::string& command, const formats::Value& args,
                  std::shared_ptr<Responder> responder);

  Application& app_;
  GioOpener opener_;
  StoreFiles stores_;
  PluginTable plugins_;
  std::shared_ptr<BridgeEventSink> events_;
  CommandContext commands_;
};

}  // namespace vesko::shell
