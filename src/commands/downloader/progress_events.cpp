#include "commands/downloader/progress_events.hpp"

#include <string>

namespace vesko::downloader {

void emit_download_progress(EventSink& events, std::uint64_t downloaded, std::uint64_t total) {
  events.emit(kDownloadProgressEvent, "{\"downloaded_bytes\":" + std::to_string(downloaded) +
                                          ",\"total_bytes\":" + std::to_string(total) + "}");
}

}  // namespace vesko::downloader
