/*
 * Each command reads its arguments by name through an ArgReader, stops with the reader's error if
 * any of them failed, and then calls its module's function with the parts of the CommandContext
 * that function needs: the event sink, environment, endpoints or managed state. Replies are JSON
 * text. A returned path or name is wrapped as a JSON string, launch_game answers null, and the
 * module functions' own results are passed through unchanged. A failing Status or Result is turned
 * into the command's single failure text.
 */
#include "shell/launcher_commands.hpp"

#include "commands/auth/auth_commands.hpp"
#include "commands/downloader/catalogue.hpp"
#include "commands/downloader/launcher_update.hpp"
#include "commands/downloader/pack_install.hpp"
#include "commands/java_manager/setup_java.hpp"
#include "commands/launcher/launch_game.hpp"
#include "core/utf8.hpp"
#include "ipc/auth_bridge.hpp"
#include "ipc/auth_state.hpp"
#include "platform/launcher_dirs.hpp"
#include "shell/command_args.hpp"

namespace vesko::shell::commands {

namespace {

// Requires a LauncherAuthState to be managed before any auth command runs, because the pointer
// from get is dereferenced without a check.
const ipc::LauncherAuthState& auth_state(const CommandContext& c) {
  return *c.state->get<ipc::LauncherAuthState>();
}

// Wraps the text in a JSON string value and writes it compactly, so the reply is a quoted JSON
// string literal rather than raw text.
std::string json_string(std::string_view text) {
  return formats::write_compact(formats::Value(text));
}

}  // namespace

Reply setup_java(const Args&, const CommandContext& c) {
  return vesko::java_manager::setup_java(*c.events, *c.env, *c.endpoints);
}

Reply launch_game(const Args& args, const CommandContext& c) {
  ArgReader a(args, "launch_game");
  launcher::LaunchRequest request;
  request.username = a.required_string("username");
  request.token = a.required_string("token");
  request.instance_dir = a.required_path("instanceDir");
  request.java_path = a.required_path("javaPath");
  request.memory_mb = a.optional_u32("memoryMb");
  request.skin_url = a.optional_string("skinUrl");
  request.skin_model = a.optional_string("skinModel");
  // Checked once, after every field has been read, so a missing or mistyped argument stops the
  // command before the state lookup or the launch.
  if (a.failed()) return a.error();
  const auto* ipc = c.state->get<ipc::IpcServerInfo>();
  // Unlike the auth commands, a missing IpcServerInfo here gives a failure reply instead of a
  // dereference.
  if (!ipc) return fail("state not managed for field `ipc` on command `launch_game`");
  launcher::LaunchContext context{
      .ipc = *ipc, .events = c.lasting_events, .endpoints = *c.endpoints};
  // lasting_events may be empty, so a NullEventSink takes its place and the launch code always has
  // a sink to report to.
  if (!context.events) context.events = std::make_shared<NullEventSink>();
  // Only the error of the Status is needed; on success the reply below carries no data.
  if (Status s = launcher::launch_game(request, context); !s) return std::move(s).take_error();
  // The JSON literal null, which is the success reply of a command that returns nothing.
  return std::string("null");
}

Reply get_modpacks(const Args&, const CommandContext& c) {
  return downloader::get_modpacks({*c.endpoints});
}

Reply check_updates(const Args& args, const CommandContext& c) {
  ArgReader a(args, "check_updates");
  const auto install_root = a.optional_path("installRoot");
  if (a.failed()) return a.error();
  // install_root stays empty when the caller omits it; choosing a default is left to
  // check_updates.
  return downloader::check_updates({*c.endpoints}, *c.env, install_root);
}

Reply launcher_login(const Args& args, const CommandContext& c) {
  ArgReader a(args, "launcher_login");
  const std::string identity = a.required_string("identity");
  const std::string password = a.required_string("password");
  if (a.failed()) return a.error();
  return vesko::commands::auth::launcher_login(auth_state(c), {*c.endpoints}, identity, password);
}

Reply launcher_logout(const Args& args, const CommandContext& c) {
  ArgReader a(args, "launcher_logout");
  const std::string token = a.required_string("token");
  if (a.failed()) return a.error();
  return vesko::commands::auth::launcher_logout(auth_state(c), {*c.endpoints}, token);
}

Reply download_modpack(const Args& args, const CommandContext& c) {
  ArgReader a(args, "download_modpack");
  const std::string instance_id = a.required_string("instanceId");
  const auto install_root = a.optional_path("installRoot");
  const auto java_path = a.optional_path("javaPath");
  if (a.failed()) return a.error();
  auto dir = downloader::download_modpack(*c.events, {.endpoints = *c.endpoints}, *c.env,
                                          instance_id, install_root, java_path);
  // On success dir holds the instance folder, which is sent back to the page as a JSON string.
  if (!dir) return std::move(dir).take_error();
  return json_string(*dir);
}

Reply get_launcher_news(const Args& args, const CommandContext& c) {
  ArgReader a(args, "get_launcher_news");
  const auto pack_id = a.optional_string("packId");
  if (a.failed()) return a.error();
  return downloader::get_launcher_news({*c.endpoints}, pack_id);
}

Reply launcher_refresh_session(const Args& args, const CommandContext& c) {
  ArgReader a(args, "launcher_refresh_session");
  const std::string token = a.required_string("token");
  if (a.failed()) return a.error();
  return vesko::commands::auth::launcher_refresh_session(auth_state(c), {*c.endpoints}, token);
}

Reply download_launcher_update(const Args& args, const CommandContext& c) {
  ArgReader a(args, "download_launcher_update");
  const std::string url = a.required_string("url");
  const auto sha1 = a.optional_string("sha1");
  if (a.failed()) return a.error();
  // exit_app goes along with the events and environment, so the update code receives the means to
  // end the application.
  auto installer = downloader::download_launcher_update({*c.events, *c.env, c.exit_app}, url, sha1);
  if (!installer) return std::move(installer).take_error();
  return json_string(*installer);
}

Reply get_default_instances_dir(const Args&, const CommandContext& c) {
  auto dir = platform::default_instances_dir(*c.env);
  if (!dir) return std::move(dir).take_error();
  // A path's bytes need not be valid UTF-8, so they are decoded lossily before being placed in a
  // JSON string.
  return json_string(utf8::decode_lossy(dir->string()));
}

}  // namespace vesko::shell::commands
