/*
 * Assembles the Java argument list for a launch: the JVM options and bridge properties come first,
 * then the loader's options, the main class and the game options both loaders share. The class
 * path arrives as a list and is joined once with the platform separator. For Forge,
 * apply_forge_profile supplies the main class, version id and extra arguments, and a failure there
 * becomes this function's failure.
 */
#include "commands/launcher/launch_arguments.hpp"

#include <algorithm>

#include "commands/launcher/classpath.hpp"
#include "commands/launcher/launch_log.hpp"
#include "core/ascii.hpp"

namespace vesko::launcher {

namespace {

// Puts the separator only between items: {"a","b"} with ":" gives "a:b", and an empty list gives
// an empty string.
std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace

std::uint32_t launch_memory_mb(std::optional<std::uint32_t> memory_mb) {
  if (!memory_mb) return 4096;
  // For example 512 becomes 1024 and 65536 becomes 32768, giving "-Xmx1024M" and "-Xmx32768M".
  return std::clamp<std::uint32_t>(*memory_mb, 1024, 32768);
}

bool is_loader(std::string_view loader, std::string_view name) {
  return ascii::equals_ignoring_case(loader, name);
}

Result<std::vector<std::string>> build_launch_arguments(const LaunchArgumentInputs& in,
                                                        const LaunchSettings& settings) {
  const std::string class_path_text = join(in.class_path, in.separator);
  const std::string game_dir = path_text(in.instance_dir);
  std::vector<std::string> args = {
      "-Xmx" + std::to_string(launch_memory_mb(in.memory_mb)) + "M",
      "-XX:+UseG1GC",
      "-Djava.library.path=" + path_text(in.instance_dir / "natives"),
      std::string(kPortProperty) + std::to_string(in.ipc_port),
      std::string(kNonceProperty) + in.ipc_nonce,
      "-Dveskonetwork.allowedServers=" + join(settings.allowed_servers(), ","),
  };
  // Appends the class path, main class and game options shared by both loaders; the asset index
  // falls back to the game version when the pack names none.
  auto common = [&](std::string_view main_class, std::string_view version) {
    const std::string items[] = {"-cp",
                                 class_path_text,
                                 std::string(main_class),
                                 "--username",
                                 in.username,
                                 "--version",
                                 std::string(version),
                                 "--gameDir",
                                 game_dir,
                                 "--assetsDir",
                                 game_dir + "/assets",
                                 "--assetIndex",
                                 in.pack.asset_index_id.value_or(in.pack.minecraft_version),
                                 "--version-type",
                                 "VeskoNetwork",
                                 "--accessToken",
                                 in.access_token,
                                 "--userType",
                                 "legacy"};
    args.insert(args.end(), std::begin(items), std::end(items));
  };
  if (is_loader(in.pack.loader, "forge")) {
    auto forge = apply_forge_profile(in.instance_dir, in.pack, in.separator, class_path_text);
    if (!forge) return std::move(forge).take_error();
    // Forge's JVM arguments go before "-cp" and its game arguments after the shared ones, so the
    // list reads: JVM options, class path and main class, game options.
    args.insert(args.end(), forge->jvm_args.begin(), forge->jvm_args.end());
    common(forge->main_class, forge->version_id);
    args.insert(args.end(), forge->game_args.begin(), forge->game_args.end());
  } else if (is_loader(in.pack.loader, "fabric")) {
    // Fabric gets the mod jars as one property, joined with the same separator as the class path.
    args.push_back("-Dfabric.addMods=" + join(in.mods, in.separator));
    common(kFabricMainClass, in.pack.minecraft_version);
  } else {
    return fail("Loader " + in.pack.loader + " is not supported.");
  }
  return args;
}

}  // namespace vesko::launcher
