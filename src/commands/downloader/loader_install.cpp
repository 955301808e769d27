/*
 * Installs the pack's mod loader. For Fabric, the loader profile is fetched from the meta service
 * and each library's Maven coordinate becomes a download target under "libraries/". For Forge, a
 * present Java path and a marker without the current stamp are required. A missing launcher
 * profiles file is then created, the installer jar is downloaded and run, and its output is kept
 * in two BoundedCapture buffers. The marker is written only after the expected version profile
 * exists.
 */
#include "commands/downloader/loader_install.hpp"

#include "commands/downloader/instance_files.hpp"
#include "commands/downloader/path_rules.hpp"
#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "formats/json_value.hpp"
#include "net/percent_encode.hpp"
#include "platform/process.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;
using formats::LauncherPack;
using formats::Value;

namespace {

// Kept of each installer stream: enough head to see how it started and
// enough tail for the message's last 3000 characters.
constexpr std::size_t kCaptureHead = 16 * 1024;
// 64 KiB of tail exceeds 3000 characters even at four bytes each, so the message's last 3000
// characters always come from kept bytes.
constexpr std::size_t kCaptureTail = 64 * 1024;
constexpr std::size_t kOutputTextLimit = 3000;

std::string launcher_profiles_json() {
  Value profiles = Value::object();
  profiles.set("clientToken", "00000000-0000-0000-0000-000000000000");
  profiles.set("profiles", Value::object());
  profiles.set("selectedProfile", "");
  return formats::write_pretty(profiles);
}

}  // namespace

std::string install_stamp(const LauncherPack& pack) {
  // For Minecraft 1.20.1 and loader 47.2.0 the stamp is "1.20.1:47.2.0"; a change in either
  // version makes the markers stale.
  return pack.minecraft_version + ":" + pack.loader_version;
}

Result<std::string> maven_path(std::string_view coordinate) {
  const auto parts = ascii::split(coordinate, ':');
  if (parts.size() != 3) return fail("Unsupported Maven coordinate: " + std::string(coordinate));
  const auto group = ascii::split(parts[0], '.');
  // Every group segment, the artifact and the version must pass is_plain_name; a single failure
  // refuses the whole coordinate.
  bool plain = is_plain_name(parts[1]) && is_plain_name(parts[2]);
  for (std::string_view segment : group) plain = plain && is_plain_name(segment);
  if (!plain) return fail("Unsafe Maven coordinate: " + std::string(coordinate));
  // "net.fabricmc:fabric-loader:0.15.0" gives
  // "net/fabricmc/fabric-loader/0.15.0/fabric-loader-0.15.0.jar".
  std::string path;
  for (std::string_view segment : group) path.append(segment).append("/");
  path.append(parts[1]).append("/").append(parts[2]).append("/");
  path.append(parts[1]).append("-").append(parts[2]).append(".jar");
  return path;
}

Result<std::vector<DownloadTarget>> install_fabric_loader(const net::Endpoints& endpoints,
                                                          const net::ClientSettings& settings,
                                                          const LauncherPack& pack) {
  const std::string url = endpoints.fabric_meta_base + "/v2/versions/loader/" +
                          net::percent_encode(pack.minecraft_version) + "/" +
                          net::percent_encode(pack.loader_version) + "/profile/json";
  auto client = net::HttpClient::build(settings);
  if (!client) return std::move(client).take_error();
  auto response = client->send(net::Request::get(url));
  if (!response) return fail("Не удалось получить Fabric profile: " + response.error());
  if (!response->body)
    return fail("Не удалось прочитать Fabric profile: " + response->body.error());
  auto profile = formats::parse_value(*response->body);
  if (!profile) return fail("Не удалось прочитать Fabric profile: " + profile.error());
  const Value* libraries = profile->find("libraries");
  const auto* list = libraries ? libraries->get_if<Value::Array>() : nullptr;
  if (!list) return fail("Fabric profile не содержит libraries.");
  std::vector<DownloadTarget> targets;
  for (const Value& library : *list) {
    const std::string* name = library.find_string("name");
    // One library without a name fails the whole call; no partial list is returned.
    if (!name) return fail("Fabric library без Maven name.");
    // A library without "url" uses fabric_maven_base; the base is joined to the Maven path with no
    // slash added, and a library without "sha1" is downloaded unchecked.
    const std::string* base = library.find_string("url");
    auto path = maven_path(*name);
    if (!path) return std::move(path).take_error();
    const std::string* sha1 = library.find_string("sha1");
    targets.push_back({(base ? *base : endpoints.fabric_maven_base) + *path, "libraries/" + *path,
                       sha1 ? std::optional(*sha1) : std::nullopt});
  }
  return targets;
}

std::string default_forge_version_id(const LauncherPack& pack) {
  if (pack.forge_version_id) return *pack.forge_version_id;
  return pack.minecraft_version + "-forge-" + pack.loader_version;
}

std::string default_forge_installer_url(const net::Endpoints& endpoints, const LauncherPack& pack) {
  if (pack.forge_installer_url) return *pack.forge_installer_url;
  const std::string both = pack.minecraft_version + "-" + pack.loader_version;
  return endpoints.forge_maven_base + "/net/minecraftforge/forge/" + both + "/forge-" + both +
         "-installer.jar";
}

Status install_forge_loader(EventSink& events, const net::HttpClient& client,
                            const net::Endpoints& endpoints, const LauncherPack& pack,
                            const fs::path& instance, const std::optional<std::string>& java_path) {
  if (!java_path || utf8::trim_white_space(*java_path).empty()) {
    return fail("Java is required to install Forge.");
  }
  const std::string version_id = default_forge_version_id(pack);
  const fs::path profile = instance / "versions" / version_id / (version_id + ".json");
  const std::string stamp = install_stamp(pack);
  const fs::path marker = instance / kForgeMarker;
  // A marker holding this exact stamp means the install already completed, so nothing is
  // downloaded or run.
  if (marker_matches(marker, stamp)) return {};

  const fs::path profiles_file = instance / kLauncherProfilesFile;
  std::error_code ec;
  // An existing profiles file is left as it is; only a missing one gets the default content.
  if (!fs::exists(profiles_file, ec)) {
    if (Status s = replace_file(profiles_file, launcher_profiles_json()); !s) return s;
  }

  // The installer is saved as "downloads/forge-{loaderVersion}-installer.jar" in the instance and
  // is checked only when the pack gives its SHA-1.
  const DownloadTarget installer{default_forge_installer_url(endpoints, pack),
                                 "downloads/forge-" + pack.loader_version + "-installer.jar",
                                 pack.forge_installer_sha1};
  if (Status s = download_file(events, client, instance, installer); !s) return s;

  platform::ProcessSpec process;
  process.program = *java_path;
  process.args = {"-jar", (instance / installer.path).string(), "--installClient",
                  instance.string()};
  process.working_dir = instance;
  auto child = platform::ChildProcess::start(process);
  if (!child) return fail("Could not start Forge installer: " + child.error());
  BoundedCapture out(kCaptureHead, kCaptureTail);
  BoundedCapture err(kCaptureHead, kCaptureTail);
  (*child)->drain([&](platform::OutputStream stream, std::string_view bytes) {
    (stream == platform::OutputStream::standard_output ? out : err).append(bytes);
  });
  auto exit = (*child)->wait();
  if (!exit || !exit->success()) {
    return fail("Forge installer failed.\nstdout:\n" + process_output_text(out.bytes()) +
                "\nstderr:\n" + process_output_text(err.bytes()));
  }
  // A successful exit is not enough: without the version profile no marker is written, so the next
  // run reruns the installer.
  if (!fs::exists(profile, ec)) {
    return fail("Forge installer completed, but " + utf8::decode_lossy(profile.string()) +
                " was not created.");
  }
  return replace_file(marker, stamp);
}

std::string process_output_text(std::string_view bytes) {
  std::string text = utf8::decode_lossy(bytes);
  std::erase(text, '\r');
  std::size_t characters = 0;
  // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx).
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  if (characters <= kOutputTextLimit) return text;
  const std::size_t skip = characters - kOutputTextLimit;
  std::size_t at = 0;
  // Steps over whole characters, so the cut never lands inside a multi-byte sequence; with 3005
  // characters, 5 are skipped and the result is "..." plus the last 3000.
  for (std::size_t n = 0; n < skip; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return "..." + text.substr(at);
}

void BoundedCapture::append(std::string_view bytes) {
  // Bytes fill the head first up to head_limit; only what is left over reaches the tail.
  const std::size_t to_head = std::min(bytes.size(), head_limit_ - head_.size());
  head_.append(bytes.substr(0, to_head));
  bytes.remove_prefix(to_head);
  if (bytes.empty()) return;
  tail_.append(bytes);
  // The tail is cut only after passing twice its limit, and then back to exactly tail_limit, so
  // erasing stays rare; with a limit of 4, a tail of 10 bytes keeps its last 4 and dropped grows
  // by 6.
  if (tail_.size() > 2 * tail_limit_) {
    const std::size_t cut = tail_.size() - tail_limit_;
    tail_.erase(0, cut);
    dropped_ += cut;
  }
}

std::string BoundedCapture::bytes() const {
  // Before anything has been dropped, the whole tail is returned even when it holds more than
  // tail_limit bytes.
  if (dropped_ == 0 || tail_.size() <= tail_limit_) return head_ + tail_;
  return head_ + tail_.substr(tail_.size() - tail_limit_);
}

}  // namespace vesko::downloader
