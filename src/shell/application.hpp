// The desktop shell: a builder (plugins, managed state, the command
// dispatcher), the application built from the context (web context, asset
// scheme, bridge, the window), and the GTK main loop.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "shell/app_context.hpp"
#include "shell/managed_state.hpp"
#include "shell/task_pool.hpp"

namespace vesko::shell {

class ShellWindow;
class GtkBridge;
class CallRouter;

class Application {
 public:
  Application();
  ~Application();

  // --- builder ------------------------------------------------------------------
  ManagedState& state() { return state_; }
  Runtime& runtime() { return *runtime_; }

  // Step 9: opens the display, builds the web context, the bridge and the window.
  Status build(AppContext context);
  // Runs the main loop until the window closes or exit() is asked; ends the process.
  [[noreturn]] void run();

  // --- what commands and plugins reach through the application handle ----------
  const AppContext& context() const { return context_; }
  ShellWindow* window() const { return window_.get(); }
  GtkBridge& bridge() const { return *bridge_; }
  CallRouter& router() const { return *router_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  // Also tells `observer` whenever the page has finished loading.
  void observe_page_loads(std::function<void()> observer) { page_observer_ = std::move(observer); }
  // Ends the main loop with `code` (thread-safe).
  void exit(int code);

 private:
  ManagedState state_;
  std::unique_ptr<Runtime> runtime_;
  AppContext context_;
  std::filesystem::path data_dir_;
  std::shared_ptr<GtkBridge> bridge_;
  std::unique_ptr<ShellWindow> window_;
  std::unique_ptr<CallRouter> router_;
  std::function<void()> page_observer_;
  int exit_code_ = 0;
};

}  // namespace vesko::shell
