// The pack's own content: a whole-instance archive (`archiveType`
// "instance") replacing the pack-managed folders and files, or a mods
// archive replacing the mods folder. A marker records which archive is
// installed, so an unchanged pack extracts nothing on the next install.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "formats/launcher_pack.hpp"
#include "net/http_client.hpp"

namespace vesko::downloader {

inline constexpr std::string_view kInstanceMarker = ".vesko-instance-ready";
inline constexpr std::string_view kModsMarker = ".vesko-mods-ready";

// `archiveSha1` when present, else "{id}:{version}".
std::string archive_marker_value(const formats::LauncherPack& pack);

// Whether the pack ships a whole-instance archive ("instance", ASCII case ignored).
bool is_instance_archive(const formats::LauncherPack& pack);

// The archive's path in the instance ("downloads/mods.zip", ...).
std::string archive_file_name(const formats::LauncherPack& pack);

Status install_pack_archive(EventSink& events, const net::HttpClient& client,
                            const formats::LauncherPack& pack,
                            const std::filesystem::path& instance);

}  // namespace vesko::downloader
