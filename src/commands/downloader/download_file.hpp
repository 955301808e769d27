// One file fetched over HTTP into a folder of a pack instance: streamed to
// disk, hashed with SHA-1 on the way, with a "download-progress" event after
// every chunk.
//
// The body goes to a temporary name beside the destination and is renamed
// into place only after the SHA-1 check passed, so a failure at any point
// leaves nothing under the final name; temporary files that a killed process
// left for the same destination are removed when it is fetched again. The
// file's mode follows the umask. A file already at the destination is
// kept without a request when no SHA-1 is expected or its SHA-1 matches;
// otherwise it is fetched again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"

namespace vesko::downloader {

struct DownloadTarget {
  // Absolute address of the file.
  std::string url;
  // Destination relative to the base folder, "/" as separator ("downloads/mods.zip").
  std::string path;
  // Expected SHA-1 as 40 lower-case hexadecimal digits, compared exactly
  // (an empty one never matches); absent: no check.
  std::optional<std::string> sha1;
};

// A target whose `path` has a root, a drive or a ".." component, or names no
// file, is refused before anything is created or requested.
Status download_file(EventSink& events, const net::HttpClient& client,
                     const std::filesystem::path& base_folder, const DownloadTarget& target);

// One streamed download, as download_file makes it, for callers that choose
// the destination and the wording of the failures themselves.
struct StreamedFile {
  std::string url;
  // The final name; its folder exists.
  std::filesystem::path destination;
  // Names the download in the failure texts: "Network error downloading
  // {subject}: ...", "Failed to download {subject} (HTTP ...)" and
  // "SHA1 mismatch for {subject}: expected ..., got ...".
  std::string subject;
  // Expected SHA-1, compared exactly with the lower-case hexadecimal digest;
  // absent: no check.
  std::optional<std::string> sha1;
  // The expected digest as the mismatch text shows it; `sha1` when absent.
  std::optional<std::string> sha1_shown = std::nullopt;
};

// Streams `file.url` to a temporary name beside the destination with a
// "download-progress" event per chunk, and renames it into place (replacing
// any file there) only when the body arrived whole and passed the SHA-1
// check. On any failure nothing is left under either name.
Status stream_to_file(EventSink& events, const net::HttpClient& client, const StreamedFile& file);

}  // namespace vesko::downloader
