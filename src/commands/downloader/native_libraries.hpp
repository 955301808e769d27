// The instance's "natives" folder: every natives jar of the game version is
// downloaded into "natives-cache", unpacked into "natives" with its native
// libraries lifted to the top, and deleted; a marker holding the install
// stamp is written last, so a recorded folder is left alone next time.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "commands/downloader/download_file.hpp"
#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "formats/launcher_pack.hpp"
#include "net/http_client.hpp"
#include "platform/natives_profile.hpp"

namespace vesko::downloader {

inline constexpr std::string_view kNativesMarker = ".vesko-natives-ready";

Status install_native_libraries(EventSink& events, const net::HttpClient& client,
                                const std::filesystem::path& instance,
                                const formats::LauncherPack& pack,
                                const std::vector<DownloadTarget>& native_targets,
                                const platform::NativesProfile& profile);

}  // namespace vesko::downloader
