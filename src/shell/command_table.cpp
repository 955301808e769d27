/*
 * Maps a command name to its implementation. open_folder answers on the dispatching thread, and
 * every other name is wrapped by as_task and answered from a spawned task. The Responder is shared
 * into the task, so it lives until that task has answered. A false return means no name matched
 * and nothing has answered the call.
 */
#include "shell/command_table.hpp"

#include <exception>

#include "shell/command_args.hpp"
#include "shell/launcher_commands.hpp"
#include "shell/open_folder.hpp"

namespace vesko::shell {

namespace {

using Command = Result<std::string> (*)(const formats::Value&, const CommandContext&);

// Places the command in a task of its own; the task answers exactly once,
// also when the command throws.
bool as_task(Command command, formats::Value args, std::shared_ptr<Responder> responder,
             const CommandContext& context) {
  // The task holds its own copies of the function pointer, args, responder and context, so nothing
  // points back into the dispatching frame after it returns.
  context.spawn([command, args = std::move(args), responder, context] {
    try {
      auto reply = command(args, context);
      if (reply) {
        responder->resolve(std::move(*reply));
      } else {
        responder->reject(reply.error());
      }
    } catch (const std::exception& e) {
      responder->reject(std::string("command failed: ") + e.what());
    } catch (...) {
      responder->reject("command failed");
    }
  });
  // True means the call was taken; its answer comes later from the task.
  return true;
}

bool run_open_folder(const formats::Value& args, const std::shared_ptr<Responder>& responder,
                     const CommandContext& context) {
  ArgReader reader(args, "open_folder");
  const std::string path = reader.required_string("path");
  // A missing or non-string path is rejected before the opener is called.
  if (reader.failed()) {
    responder->reject(reader.error().message);
    return true;
  }
  Status opened = open_folder(*context.opener, path);
  if (opened) {
    // The JSON text null is the success value.
    responder->resolve("null");
  } else {
    responder->reject(opened.error());
  }
  return true;
}

}  // namespace

bool handle_invoke(std::string_view name, formats::Value args, std::shared_ptr<Responder> responder,
                   const CommandContext& c) {
  namespace cmd = commands;
  // The lambda moves args, so it must run at most once; each branch returns on its first match.
  auto task = [&](Command command) { return as_task(command, std::move(args), responder, c); };
  // One selection by length, then at most two whole-name comparisons.
  switch (name.size()) {
    case 10:
      if (name == "setup_java") return task(cmd::setup_java);
      break;
    case 11:
      if (name == "open_folder") return run_open_folder(args, responder, c);
      if (name == "launch_game") return task(cmd::launch_game);
      break;
    case 12:
      if (name == "get_modpacks") return task(cmd::get_modpacks);
      break;
    case 13:
      if (name == "check_updates") return task(cmd::check_updates);
      break;
    case 14:
      if (name == "launcher_login") return task(cmd::launcher_login);
      break;
    case 15:
      if (name == "launcher_logout") return task(cmd::launcher_logout);
      break;
    case 16:
      if (name == "download_modpack") return task(cmd::download_modpack);
      break;
    case 17:
      if (name == "get_launcher_news") return task(cmd::get_launcher_news);
      break;
    case 24:
      if (name == "launcher_refresh_session") return task(cmd::launcher_refresh_session);
      if (name == "download_launcher_update") return task(cmd::download_launcher_update);
      break;
    case 25:
      if (name == "get_default_instances_dir") return task(cmd::get_default_instances_dir);
      break;
    default:
      break;
  }
  // Also reached for an unlisted name whose length matches a case.
  return false;
}

}  // namespace vesko::shell
