// The pack's mod loader: Fabric's libraries from its loader profile
// (`install_fabric_loader`), and Forge through its own installer, run by the
// player's Java (`install_forge_loader`), recorded by a marker holding the
// install stamp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/downloader/download_file.hpp"
#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "formats/launcher_pack.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace vesko::downloader {

inline constexpr std::string_view kForgeMarker = ".vesko-forge-ready";
inline constexpr std::string_view kLauncherProfilesFile = "launcher_profiles.json";

// "{minecraftVersion}:{loaderVersion}": the content of the Forge and natives markers.
std::string install_stamp(const formats::LauncherPack& pack);

// "group/path/artifact/version/artifact-version.jar" for "group:artifact:version".
// Fails with "Unsupported Maven coordinate: {}" for any other count of parts,
// and with "Unsafe Maven coordinate: {}" when a part is not a plain name.
Result<std::string> maven_path(std::string_view coordinate);

// The Fabric loader profile's libraries as download targets ("libraries/...").
Result<std::vector<DownloadTarget>> install_fabric_loader(const net::Endpoints& endpoints,
                                                          const net::ClientSettings& client,
                                                          const formats::LauncherPack& pack);

// The pack's `forgeVersionId`, else "{minecraftVersion}-forge-{loaderVersion}".
std::string default_forge_version_id(const formats::LauncherPack& pack);
// The pack's `forgeInstallerUrl`, else the installer's address in the Forge repository.
std::string default_forge_installer_url(const net::Endpoints& endpoints,
                                        const formats::LauncherPack& pack);

// Installs Forge into `instance` unless its marker holds the install stamp.
Status install_forge_loader(EventSink& events, const net::HttpClient& client,
                            const net::Endpoints& endpoints, const formats::LauncherPack& pack,
                            const std::filesystem::path& instance,
                            const std::optional<std::string>& java_path);

// A child's output for a message: lossy UTF-8, carriage returns removed, and
// beyond 3000 characters "..." followed by the last 3000.
std::string process_output_text(std::string_view bytes);

// The bytes a child writes to one stream, bounded: the first `head_limit`
// bytes and the last `tail_limit` bytes are kept, the middle is dropped.
class BoundedCapture {
 public:
  BoundedCapture(std::size_t head_limit, std::size_t tail_limit)
      : head_limit_(head_limit), tail_limit_(tail_limit) {}
  void append(std::string_view bytes);
  // Head and tail joined (the whole output when nothing was dropped).
  std::string bytes() const;
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::size_t head_limit_;
  std::size_t tail_limit_;
  std::string head_;
  std::string tail_;
  std::uint64_t dropped_ = 0;
};

}  // namespace vesko::downloader
