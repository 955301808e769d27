// Routes every message of the page: the origin and access checks, then the
// shell's plugins, token protection or the launcher's command table.
#pragma once

#include <string>

namespace vesko::shell {

class Application;

class CallRouter {
 public:
  explicit CallRouter(Application& app) : app_(app) {}
  // One message from the page (main thread).
  void handle(std::string message, std::string page_uri);
  // A link the page tried to open outside the app: the system browser, if
  // the opener's URL scope admits it.
  void open_external(const std::string& uri);

 private:
  Application& app_;
};

}  // namespace vesko::shell
