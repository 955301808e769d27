// `download_modpack`: installs one pack of the catalogue into its instance
// directory, or brings it up to date, as a fixed list of steps run one after
// another: catalogue, game version metadata, pack.json and the version file,
// the queued downloads (client, libraries, Fabric's), Forge, the pack
// archive, the skin loader mod, the natives and the assets. Steps already
// done are recognised by their markers or by the files on disk. A failed
// step ends the install and keeps what was written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/downloader/download_file.hpp"
#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"
#include "platform/environment.hpp"
#include "platform/natives_profile.hpp"

namespace vesko::downloader {

// What the install uses besides its arguments (tests point it at fakes).
struct InstallServices {
  net::Endpoints endpoints;
  net::ClientSettings catalogue_client = net::catalogue_client;
  net::ClientSettings install_client = net::install_client;
  net::ClientSettings fabric_profile_client = net::fabric_profile_client;
  platform::NativesProfile natives = platform::host_natives_profile();
  std::size_t asset_concurrency = 16;
};

// The files to fetch in order, each file once: a later target whose path
// differs from a queued one at most in letter case or separators ("\" or
// "/") is dropped, as it names the same file on Windows.
class DownloadQueue {
 public:
  void queue_download(DownloadTarget target);
  const std::vector<DownloadTarget>& targets() const { return targets_; }

 private:
  std::vector<DownloadTarget> targets_;
  std::set<std::string, std::less<>> seen_;
};

// The instance directory's path as text.
Result<std::string> download_modpack(EventSink& events, const InstallServices& services,
                                     const platform::Environment& env, std::string_view instance_id,
                                     const std::optional<std::string>& install_root,
                                     const std::optional<std::string>& java_path);

}  // namespace vesko::downloader
