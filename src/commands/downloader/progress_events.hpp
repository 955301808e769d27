// The "download-progress" event of the install and update downloads.
#pragma once

#include <cstdint>

#include "core/event_sink.hpp"

namespace vesko::downloader {

inline constexpr const char* kDownloadProgressEvent = "download-progress";

void emit_download_progress(EventSink& events, std::uint64_t downloaded, std::uint64_t total);

}  // namespace vesko::downloader
