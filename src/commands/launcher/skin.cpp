/*
 * Prepares the skin loader mod's files for a launch. save_local_skin downloads the player's skin
 * and stores it under a name built from the user name, and write_skin_loader_config writes a JSON
 * configuration listing three sources in order: the network's skin-profile API, the local skin
 * folder, then the publisher's API. Every failure comes back as a message naming the step that
 * failed.
 */
#include "commands/launcher/skin.hpp"

#include "commands/launcher/files.hpp"
#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "formats/json_value.hpp"
#include "net/http_client.hpp"
#include "net/status_text.hpp"

namespace vesko::launcher {

namespace fs = std::filesystem;
using formats::Value;

std::string sanitize_nickname(std::string_view username) {
  std::string out;
  for (char c : username) {
    // For example, "Steve-Fan.1" becomes "SteveFan1"; a name made only of other characters becomes
    // empty, which save_local_skin rejects.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
      out += c;
  }
  return out;
}

Status save_local_skin(const fs::path& instance_dir, std::string_view username,
                       const std::optional<std::string>& skin_url,
                       const net::ClientSettings& client_settings) {
  // Blankness is tested on a trimmed, lossily decoded copy, while the untrimmed address is the one
  // requested.
  if (!skin_url || utf8::trim_white_space(utf8::decode_lossy(*skin_url)).empty()) return {};
  auto client = net::HttpClient::build(client_settings);
  if (!client) return fail("Could not prepare skin download: " + client.error());
  auto response = client->send(net::Request::get(*skin_url));
  if (!response) return fail("Could not download your skin: " + response.error());
  if (!response->head.success()) {
    return fail("Could not download your skin: server returned " +
                net::status_text(response->head.status));
  }
  if (!response->body) return fail("Could not read your skin: " + response->body.error());
  // The nickname is checked only after the download has succeeded, so an invalid name still costs
  // one request.
  const std::string nickname = sanitize_nickname(username);
  if (nickname.empty()) return fail("Minecraft nickname is invalid.");
  const fs::path folder = instance_dir / "CustomSkinLoader" / "LocalSkin" / "skins";
  if (Status s = create_folders(folder); !s) {
    return fail("Could not create the local skin folder: " + s.error());
  }
  // The stored file is named by the sanitized nickname, not by the raw user name.
  if (Status s = replace_file(folder / (nickname + ".png"), *response->body); !s) {
    return fail("Could not save your skin: " + s.error());
  }
  return {};
}

std::string skin_loader_config_text(std::string_view skin_model, const LaunchSettings& settings) {
  Value network = Value::object();
  network.set("name", "VeskoNetwork");
  network.set("root", "https://" + settings.www_host() + "/api/skin-profile/");
  network.set("type", "CustomSkinAPI");

  Value local = Value::object();
  local.set("checkPNG", false);
  // Only a model of "alex", in any letter case, selects "slim"; any other value, the empty one
  // included, gives "default".
  local.set("model", ascii::equals_ignoring_case(skin_model, "alex") ? "slim" : "default");
  local.set("name", "LocalSkin");
  local.set("skin", "LocalSkin/skins/{USERNAME}.png");
  local.set("type", "Legacy");

  Value publisher = Value::object();
  publisher.set("apiRoot", settings.publisher_api_root);
  publisher.set("name", "Mojang");
  publisher.set("sessionRoot", settings.publisher_session_root);
  publisher.set("type", "MojangAPI");

  Value doc = Value::object();
  doc.set("cacheExpiry", 5);
  doc.set("enableCacheAutoClean", true);
  doc.set("enableCape", true);
  doc.set("enableDynamicSkull", true);
  doc.set("enableLocalProfileCache", false);
  doc.set("enableLogStdOut", false);
  doc.set("enableTransparentSkin", true);
  doc.set("forceDisableCache", true);
  doc.set("forceLoadAllTextures", false);
  doc.set("forceUpdateSkull", false);
  // The array order fixes the load list: network API first, local folder second, publisher API
  // last.
  doc.set("loadlist", Value::Array{std::move(network), std::move(local), std::move(publisher)});
  doc.set("threadPoolSize", 4);
  doc.set("version", "14.28");
  return formats::write_pretty(doc);
}

Status write_skin_loader_config(const fs::path& instance_dir, std::string_view skin_model,
                                const LaunchSettings& settings) {
  // Only the CustomSkinLoader folder is created here; the skins subfolder is created by
  // save_local_skin.
  const fs::path folder = instance_dir / "CustomSkinLoader";
  if (Status s = create_folders(folder); !s) {
    return fail("Could not create CustomSkinLoader folder: " + s.error());
  }
  // The writer cannot fail on a document of plain values, so "Could not
  // serialize skin loader config" has no path here.
  if (Status s = replace_file(folder / "CustomSkinLoader.json",
                              skin_loader_config_text(skin_model, settings));
      !s) {
    return fail("Could not save skin loader config: " + s.error());
  }
  return {};
}

}  // namespace vesko::launcher
