// The launcher's command table: the one place where the twelve command names
// of the page meet their implementations. `open_folder` runs in the
// dispatcher; every other command runs as a task of its own on the runtime,
// decodes its arguments by key and answers exactly once. No GTK here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/event_sink.hpp"
#include "formats/json_value.hpp"
#include "net/endpoints.hpp"
#include "platform/environment.hpp"
#include "shell/managed_state.hpp"
#include "shell/opener.hpp"

namespace vesko::shell {

// Where one call's answer goes; answered exactly once.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json) = 0;  // the reply as JSON text
  virtual void reject(std::string text) = 0;   // one failure text
};

// What the commands reach through the application handle.
struct CommandContext {
  std::function<void(std::function<void()>)> spawn;  // a task on the runtime
  ManagedState* state = nullptr;
  const platform::Environment* env = nullptr;
  const net::Endpoints* endpoints = nullptr;
  EventSink* events = nullptr;
  // The same sink for tasks that outlive the call (the game's session).
  std::shared_ptr<EventSink> lasting_events;
  Opener* opener = nullptr;
  std::function<void(int)> exit_app;  // ends the application with a code
};

// Dispatches one call by its exact name. Gives false (not taken) for a name
// outside the table; the caller then refuses the call itself.
bool handle_invoke(std::string_view name, formats::Value args, std::shared_ptr<Responder> responder,
                   const CommandContext& context);

}  // namespace vesko::shell
