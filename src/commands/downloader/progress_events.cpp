/*
 * Serialises the two counts into the download-progress payload and hands it to the sink under that
 * event name.
 */
#include "commands/downloader/progress_events.hpp"

#include "formats/event_payloads.hpp"

namespace vesko::downloader {

void emit_download_progress(EventSink& events, std::uint64_t downloaded, std::uint64_t total) {
  events.emit(kDownloadProgressEvent, formats::write_download_progress({downloaded, total}));
}

}  // namespace vesko::downloader
