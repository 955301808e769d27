/*
 * Turns each page message into a command call and sends the answer back through the bridge. handle
 * parses the message and builds a one-shot responder for its id. route_call then picks refusal,
 * token protection, a launcher command or a shell plugin handler from plugins_. The constructor
 * registers the plugins and fills commands_ with the runtime, state, environment, endpoints, event
 * sink and exit hook that launcher commands use. The sink and the responders hold the bridge
 * weakly, so anything sent after the bridge is gone is dropped.
 */
#include "shell/call_router.hpp"

#include <atomic>
#include <cstdio>

#include "net/endpoints.hpp"
#include "platform/environment.hpp"
#include "shell/application.hpp"
#include "shell/bridge_script.hpp"
#include "shell/call_routing.hpp"
#include "shell/command_args.hpp"
#include "shell/gtk_asset_server.hpp"
#include "shell/gtk_bridge.hpp"
#include "shell/gtk_plugins.hpp"
#include "shell/token_protection.hpp"

namespace vesko::shell {

using formats::Value;

// Events of the commands go to the page.
class BridgeEventSink final : public EventSink {
 public:
  explicit BridgeEventSink(std::weak_ptr<GtkBridge> bridge) : bridge_(std::move(bridge)) {}
  // An event emitted after the bridge has been destroyed is dropped without notice.
  void emit(std::string_view event, std::string payload_json) override {
    if (auto bridge = bridge_.lock()) bridge->emit(std::string(event), std::move(payload_json));
  }

 private:
  std::weak_ptr<GtkBridge> bridge_;
};

namespace {

// Answers one page call through the bridge, once.
class BridgeResponder final : public Responder {
 public:
  BridgeResponder(std::weak_ptr<GtkBridge> bridge, uint64_t id)
      : bridge_(std::move(bridge)), id_(id) {}
  void resolve(std::string json) override { answer(true, std::move(json)); }
  // The failure text becomes a script string literal because settle inserts the value as an
  // expression, while resolve's JSON passes through as it is.
  void reject(std::string text) override { answer(false, js_string(text)); }

 private:
  void answer(bool ok, std::string value) {
    // exchange lets the first answer win even when resolve and reject race on different threads;
    // later answers are ignored.
    if (answered_.exchange(true)) return;
    if (auto bridge = bridge_.lock()) bridge->settle(id_, ok, std::move(value));
  }
  std::weak_ptr<GtkBridge> bridge_;
  uint64_t id_;
  std::atomic<bool> answered_{false};
};

constexpr std::string_view kShellPrefix = "shell:";

}  // namespace

// The event sink is built from the bridge's shared owner, so the bridge must already exist; build
// creates it before the router.
CallRouter::CallRouter(Application& app)
    : app_(app),
      stores_(app.data_dir()),
      events_(std::make_shared<BridgeEventSink>(
          std::weak_ptr<GtkBridge>(app.bridge().shared_from_this()))) {
  const AccessAuthority& authority = *app.context().authority;
  add_unsupported_modules(plugins_, authority);
  add_path_plugin(plugins_);
  add_store_plugin(plugins_, stores_);
  add_opener_plugin(plugins_, opener_, authority);
  add_gtk_plugins(plugins_, app);
  Runtime* runtime = &app.runtime();
  // Commands wait on the network, the disk or a child process: they run on
  // the blocking pool, which grows, so no number of long calls holds up another.
  commands_.spawn = [runtime](std::function<void()> task) {
    runtime->spawn_blocking(std::move(task));
  };
  commands_.state = &app.state();
  commands_.env = &platform::ProcessEnvironment::instance();
  const net::Endpoints* endpoints = app.state().get<net::Endpoints>();
  // Endpoints registered in managed state take precedence; otherwise the production endpoints are
  // used.
  commands_.endpoints = endpoints != nullptr ? endpoints : &net::Endpoints::production();
  commands_.events = events_.get();
  // Commands get both a plain pointer to the sink and a shared owner that can outlive a single
  // call.
  commands_.lasting_events = events_;
  commands_.opener = &opener_;
  Application* a = &app;
  commands_.exit_app = [a](int code) { a->exit(code); };
}

CallRouter::~CallRouter() = default;

EventSink& CallRouter::events() {
  return *events_;
}

void CallRouter::handle(std::string message, std::string page_uri) {
  auto parsed = parse_page_message(message);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", parsed.error().c_str());
    return;
  }
  PageMessage& call = *parsed;
  auto responder = std::make_shared<BridgeResponder>(
      std::weak_ptr<GtkBridge>(app_.bridge().shared_from_this()), call.id);
  // Window and webview labels are always "main"; local is set only when the page URI is one of the
  // app's own.
  const CallOrigin origin{"main", "main", is_app_uri(page_uri.c_str()), page_uri};
  const RouteDecision decision = route_call(call.command, origin, *app_.context().authority);
  switch (decision.route) {
    case Route::refused:
      responder->reject(decision.refusal);
      return;
    case Route::protection:
      protection(call.command, call.args, responder);
      return;
    case Route::launcher_command:
      // A false return means no launcher command has that name.
      if (!handle_invoke(call.command, std::move(call.args), responder, commands_)) {
        responder->reject("command " + call.command + " not found");
      }
      return;
    case Route::shell_command:
      break;
  }
  auto handler = plugins_.find(call.command);
  if (handler == plugins_.end()) {
    responder->reject(call.command + " is not supported on this platform");
    return;
  }
  // Plugin handlers run synchronously on the calling thread, and a successful result is written as
  // compact JSON.
  Result<Value> result = handler->second(call.args);
  if (result) {
    responder->resolve(formats::write_compact(*result));
  } else {
    responder->reject(result.error());
  }
}

void CallRouter::protection(const std::string& command, const Value& args,
                            std::shared_ptr<Responder> responder) {
  const bool protect = command == "shell:protect";
  if (!protect && command != "shell:unprotect") {
    responder->reject("command " + command + " not found");
    return;
  }
  // Stripping "shell:" names the arguments after "protect" or "unprotect" in error messages.
  ArgReader reader(args, command.substr(kShellPrefix.size()));
  std::string text = reader.required_string("text");
  if (reader.failed()) {
    responder->reject(reader.error().message);
    return;
  }
  // Key file and cipher work off the main thread.
  app_.runtime().spawn([protect, text = std::move(text), responder, folder = app_.data_dir()] {
    auto machine = read_machine_id();
    if (!machine) {
      responder->reject(machine.error());
      return;
    }
    TokenProtector protector(folder, *machine);
    auto out = protect ? protector.protect(text) : protector.unprotect(text);
    if (out) {
      responder->resolve(formats::write_compact(Value(*out)));
    } else {
      responder->reject(out.error());
    }
  });
}

void CallRouter::open_external(const std::string& uri) {
  // A URL refused by the opener scope is ignored silently; only a failure to open an allowed URL
  // is logged.
  if (app_.context().authority->check_open_url(uri)) {
    if (Status opened = opener_.open_url(uri); !opened) {
      std::fprintf(stderr, "could not open %s: %s\n", uri.c_str(), opened.error().c_str());
    }
  }
}

}  // namespace vesko::shell
