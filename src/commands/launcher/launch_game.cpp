/*
 * Drives one launch from an instance folder to a running, watched Java process. launch_game
 * validates pack.json and its path names, prepares the skin and deletes mods named
 * alltheleaks*.jar. It then builds the class path (from the game and Forge profiles, or from every
 * instance jar for other loaders) and the argument list. Before the start, the bridge port and
 * nonce move into a 0600 argument file. The child is handed to output pumps and, if it outlives
 * the early-exit window, to an exit watcher that later removes that file, while a failure after
 * the start kills and reaps the child.
 */
#include "commands/launcher/launch_game.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "commands/downloader/path_rules.hpp"
#include "commands/launcher/classpath.hpp"
#include "commands/launcher/files.hpp"
#include "commands/launcher/launch_arguments.hpp"
#include "commands/launcher/launch_log.hpp"
#include "commands/launcher/session.hpp"
#include "commands/launcher/skin.hpp"
#include "core/ascii.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "formats/installed_pack.hpp"
#include "net/http_client.hpp"
#include "platform/class_path.hpp"
#include "platform/process.hpp"
#include "platform/random_uuid.hpp"

namespace vesko::launcher {

namespace fs = std::filesystem;
using formats::Value;

namespace {

// The bridge properties leave the argument list for a Java argument file
// that only the player can read; the list keeps "@file" in their place.
struct BridgeArgFile {
  // Where the argument file was created; it is removed when the game ends or when a later step
  // fails.
  fs::path path;
  // The argument list with one "@path" entry standing where the first bridge property stood.
  std::vector<std::string> process_args;
};

// Moves every argument starting with the port or nonce property into
// logs/vekso-bridge-{uuid}.args, one per line. For {"-Xmx4096M", port, nonce, "-cp"} the process
// gets {"-Xmx4096M", "@...args", "-cp"}, and the file holds two lines.
Result<BridgeArgFile> move_bridge_properties(const std::vector<std::string>& args,
                                             const fs::path& instance_dir) {
  auto id = platform::random_uuid_simple();
  if (!id) return std::move(id).take_error();
  const fs::path dir = instance_dir / "logs";
  if (Status s = create_folders(dir); !s) return std::move(s).take_error();
  BridgeArgFile out;
  out.path = dir / ("vekso-bridge-" + *id + ".args");
  std::string content;
  for (const std::string& arg : args) {
    if (arg.starts_with(kPortProperty) || arg.starts_with(kNonceProperty)) {
      if (content.empty()) out.process_args.push_back("@" + out.path.string());
      content += arg + "\n";
    } else {
      out.process_args.push_back(arg);
    }
  }
  // O_EXCL makes open fail if the name already exists, and mode 0600 keeps the nonce from other
  // users; after a short or failed write or close, the partial file is removed.
  int fd = ::open(out.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // errno is saved before close, which may overwrite it; the failure text uses the write's errno
  // when the write fell short.
  int write_errno = errno;
  if (::close(fd) != 0 || !written) {
    std::error_code ec;
    fs::remove(out.path, ec);
    return fail(os_error_text(written ? errno : write_errno));
  }
  return out;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// The pack's names that become folder and file names of the launch, held to
// the install's rule: a hand-edited "../" reaches no file outside.
Status check_path_names(const formats::InstalledPack& pack) {
  // Each name is checked with the downloader's plain-name rule; the Forge version id only when the
  // pack sets one, since forge_version_id otherwise builds it from the two names already checked.
  if (Status s = downloader::check_plain_name("Minecraft version", pack.minecraft_version); !s) {
    return s;
  }
  if (Status s = downloader::check_plain_name("Loader version", pack.loader_version); !s) return s;
  if (!pack.forge_version_id) return {};
  return downloader::check_plain_name("Forge version id", *pack.forge_version_id);
}

}  // namespace

Status remove_incompatible_mods(const fs::path& instance_dir) {
  const fs::path mods = instance_dir / "mods";
  // A mods folder whose metadata cannot be read is not an error here; launch_game then finds no
  // mod jars and fails with its own text.
  if (!metadata_readable(mods)) return {};
  std::error_code ec;
  fs::directory_iterator it(mods, ec);
  if (ec) return fail(os_error_text(ec));
  // Errors from increment are checked at the top of the next pass and once more after the loop, in
  // case the failed increment ended it.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(os_error_text(ec));
    const std::string name = it->path().filename().string();
    // Names that are not valid UTF-8 are skipped rather than lowered and compared.
    if (utf8::decode_lossy(name) != name) continue;
    const std::string lowered = ascii::lower(name);
    if (!lowered.starts_with("alltheleaks") || !lowered.ends_with(".jar")) continue;
    std::error_code rm;
    // remove returning false means the file was already gone, which is reported as ENOENT; any
    // error stops the scan.
    if (!fs::remove(it->path(), rm) || rm) {
      return fail("Could not remove incompatible mod " + path_text(it->path()) + ": " +
                  (rm ? os_error_text(rm) : os_error_text(ENOENT)));
    }
  }
  if (ec) return fail(os_error_text(ec));
  return {};
}

std::string resolve_javaw_path(const std::string& java_path) {
  const fs::path path(java_path);
  const std::string last = path.filename().string();
  // Only a last component equal to "java.exe" in any ASCII case qualifies; any other path,
  // including one whose name is not valid UTF-8, is returned unchanged.
  if (utf8::decode_lossy(last) != last || ascii::lower(last) != "java.exe") return java_path;
  const fs::path javaw = path.parent_path() / "javaw.exe";
  return metadata_readable(javaw) ? javaw.string() : java_path;
}

Result<Value> load_minecraft_profile(const fs::path& instance_dir,
                                     const std::string& minecraft_version,
                                     const net::Endpoints& endpoints,
                                     const net::ClientSettings& client_settings) {
  const fs::path file = version_file_path(instance_dir, minecraft_version);
  // A profile already on disk is used as it is; only a missing file leads to the two network
  // fetches.
  if (metadata_readable(file)) return read_json_file(file, "Minecraft profile");

  auto client = net::HttpClient::build(client_settings);
  if (!client) return fail("Could not prepare Mojang metadata client: " + client.error());
  auto manifest_reply = client->send(net::Request::get(net::version_manifest_url(endpoints)));
  if (!manifest_reply) return fail("Could not fetch Minecraft manifest: " + manifest_reply.error());
  if (!manifest_reply->body) {
    return fail("Could not fetch Minecraft manifest: " + manifest_reply->body.error());
  }
  auto manifest = formats::parse_value(*manifest_reply->body);
  if (!manifest) return fail("Could not parse Minecraft manifest: error decoding response body");

  const std::string not_found = "Minecraft " + minecraft_version + " metadata was not found.";
  // The manifest must hold a "versions" array; the first entry whose "id" equals the version
  // supplies "url", and a matching entry without one gives the not-found failure.
  const Value* versions = manifest->find("versions");
  const auto* list = versions ? versions->get_if<Value::Array>() : nullptr;
  if (!list) return fail(not_found);
  const std::string* url = nullptr;
  for (const Value& entry : *list) {
    const std::string* id_text = entry.find_string("id");
    if (!id_text || *id_text != minecraft_version) continue;
    url = entry.find_string("url");
    break;
  }
  if (!url) return fail(not_found);

  const std::string what = "Minecraft " + minecraft_version + " profile: ";
  auto profile_reply = client->send(net::Request::get(*url));
  if (!profile_reply) return fail("Could not fetch " + what + profile_reply.error());
  if (!profile_reply->body) return fail("Could not fetch " + what + profile_reply->body.error());
  auto profile = formats::parse_value(*profile_reply->body);
  if (!profile) return fail("Could not parse " + what + "error decoding response body");

  // The fetched profile is saved pretty-printed through replace_file, so later launches read it
  // from disk.
  if (Status s = create_folders(file.parent_path()); !s) {
    return fail("Could not create Minecraft profile folder: " + s.error());
  }
  if (Status s = replace_file(file, formats::write_pretty(*profile)); !s) {
    return fail("Could not save Minecraft profile: " + s.error());
  }
  return profile;
}

Status launch_game(const LaunchRequest& request, const LaunchContext& context) {
  // 1. The report's token copy and session id.
  const std::string token = request.token;
  auto client_session_id = platform::random_uuid_hyphenated();
  if (!client_session_id) return std::move(client_session_id).take_error();

  // 2-3. The instance and its pack.json.
  const fs::path instance(request.instance_dir);
  // Only readable metadata is checked here; a missing pack.json fails separately with the read's
  // text.
  if (!metadata_readable(instance)) return fail("Instance directory missing");
  auto pack_bytes = read_whole_file(instance / "pack.json");
  if (!pack_bytes) return fail("Pack metadata missing: " + pack_bytes.error());
  auto pack = formats::read_installed_pack(*pack_bytes);
  if (!pack) return fail("Pack metadata is invalid: " + pack.error());
  // Path names are checked before any of them reaches version_file_path or forge_version_id.
  if (Status s = check_path_names(*pack); !s) return fail("Pack metadata is invalid: " + s.error());

  // 4-6. Skin, skin loader configuration, incompatible mods.
  if (Status s = save_local_skin(instance, request.username, request.skin_url, context.skin_client);
      !s)
    return s;
  // A missing model defaults to "STEVE".
  if (Status s = write_skin_loader_config(instance, request.skin_model.value_or("STEVE"),
                                          context.settings);
      !s)
    return s;
  if (Status s = remove_incompatible_mods(instance); !s) return s;

  // 7-9. Class path and mods.
  LaunchArgumentInputs in;
  in.instance_dir = instance;
  in.pack = *pack;
  ClassPath class_path;
  // Forge takes its class path from the game's version profile and then from the Forge profile, in
  // that order, both appended into one ClassPath.
  if (is_loader(pack->loader, "forge")) {
    auto minecraft = load_minecraft_profile(instance, pack->minecraft_version, context.endpoints,
                                            context.profile_client);
    if (!minecraft) return std::move(minecraft).take_error();
    if (Status s = build_launch_classpath(*minecraft, instance, class_path); !s) return s;
    auto forge =
        read_json_file(version_file_path(instance, forge_version_id(*pack)), "Forge profile");
    if (!forge) return std::move(forge).take_error();
    if (Status s = build_launch_classpath(*forge, instance, class_path); !s) return s;
  } else {
    // Other loaders use every jar of the instance outside mods, assets, natives and downloads.
    if (Status s = collect_instance_jars(instance, instance, class_path.entries); !s) return s;
  }
  // Mod jars are collected for every loader, though only Fabric's arguments name them; both lists
  // must be non-empty.
  if (Status s = collect_jar_files(instance / "mods", in.mods); !s) return s;
  if (class_path.entries.empty()) return fail("No .jar files found");
  if (in.mods.empty()) {
    return fail("No mod .jar files found. Reinstall the modpack from the launcher.");
  }

  // 10-11. The argument list, with a fresh access token.
  auto access_token = platform::random_uuid_simple();
  if (!access_token) return std::move(access_token).take_error();
  in.class_path = std::move(class_path.entries);
  in.username = request.username;
  in.memory_mb = request.memory_mb;
  in.ipc_port = context.ipc.port;
  in.ipc_nonce = context.ipc.nonce;
  in.access_token = *access_token;
  in.separator = platform::kClassPathSeparator;
  auto args = build_launch_arguments(in, context.settings);
  if (!args) return std::move(args).take_error();

  // 12-13. The log header.
  const fs::path log = launch_log_path(instance);
  // The log records the program that is actually started, after the java.exe to javaw.exe swap.
  const std::string java = resolve_javaw_path(request.java_path);
  // The header is written from the full argument list before the bridge properties move out;
  // displayed_arguments redacts the token and nonce in it.
  write_launch_log_header(log, java, *args, in.class_path.size(), in.mods.size());

  // 14. The game, with the bridge properties in a private argument file.
  auto arg_file = move_bridge_properties(*args, instance);
  // No process exists yet, so a failure here needs nothing stopped.
  if (!arg_file) return fail("Failed to spawn process: " + arg_file.error());
  platform::ProcessSpec command;
  command.program = java;
  command.args = std::move(arg_file->process_args);
  command.working_dir = instance;
  // The child gets the "@file" list, and Java reads the port and nonce from that file.
  auto child = platform::ChildProcess::start(command);
  if (!child) {
    // The argument file is removed because no process will read it.
    remove_quietly(arg_file->path);
    return fail("Failed to spawn process: " + child.error());
  }

  // 15. Play time runs from here; output flows from the start.
  const auto started = std::chrono::steady_clock::now();
  // Shared so the exit watcher can keep the process after launch_game returns.
  std::shared_ptr<platform::ChildProcess> process = std::move(*child);
  // A game that nothing would read from or wait for is not left running.
  auto stop_game = [&](const std::string& text) -> Status {
    // Kills and reaps the child, removes the argument file and logs the text, then fails with it.
    process->kill();
    (void)process->wait();
    remove_quietly(arg_file->path);
    append_launch_log(log, "[exit] " + text);
    return fail(text);
  };
  if (Status s = start_output_pumps(*process, context.events, log, context.start_task); !s) {
    return stop_game("Could not read the game's output: " + s.error() + ". The game was stopped.");
  }

  // 16. An exit within the window fails the launch; otherwise the watcher takes over.
  if (auto ended = process->wait_for(context.early_exit_window)) {
    remove_quietly(arg_file->path);
    const std::string text = exit_text(*ended, log);
    append_launch_log(log, "[exit] " + text);
    return fail(text);
  }
  // From here the watcher removes the argument file when the game exits.
  Status watching = start_exit_watcher(
      ExitWatch{
          .process = process,
          .events = context.events,
          .log = log,
          .started = started,
          .token = token,
          .client_session_id = *client_session_id,
          .site_bases = context.endpoints.site_bases,
          .client = context.playtime_client,
          .remove_at_exit = arg_file->path,
      },
      context.start_task);
  if (!watching) {
    return stop_game("Could not watch the game's exit: " + watching.error() +
                     ". The game was stopped.");
  }
  // Success means the game is running and watched; the watcher reports its end, not this function.
  return {};
}

}  // namespace vesko::launcher
