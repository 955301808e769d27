// The game publisher's version metadata: `fetch_version_json` reads the
// version manifest and the version document of one game version, and
// `parse_version_downloads` lists what that version needs on disk (client
// jar, asset index, libraries and this system's natives jars). Never writes
// to disk; the pack install writes what it keeps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/downloader/download_file.hpp"
#include "core/result.hpp"
#include "formats/json_value.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"
#include "platform/natives_profile.hpp"

namespace vesko::mojang {

using downloader::DownloadTarget;

struct VersionDownloads {
  DownloadTarget client_target;  // path "client.jar"
  std::string asset_index_id;
  std::string asset_index_url;
  std::vector<DownloadTarget> library_targets;  // "libraries/<artifact path>"
  std::vector<DownloadTarget> native_targets;   // "natives-cache/<file name>"
  formats::Value version_json;
};

// The version document of `version_id`: the first manifest entry with that
// id names its address. Failures: "Version {id} not found", or the HTTP
// client's own text (a body that is not JSON: "error decoding response body").
Result<formats::Value> fetch_version_json(const net::Endpoints& endpoints,
                                          const net::ClientSettings& client,
                                          std::string_view version_id);

// What the version needs, for the system `profile` describes (libraries by
// version_rules.hpp). Every value that becomes part of a path is checked
// here: the asset index id and each natives jar's file name must be plain
// names, a library path must name a file inside the libraries folder. Every
// library and natives download must carry "url" and "sha1"; a value there
// that is not a string is the empty text, so such a file fails its check
// when it is downloaded. The client's "sha1" must be present too, but one
// that is not a string means no check.
Result<VersionDownloads> parse_version_downloads(formats::Value version_json,
                                                 std::string_view version_id,
                                                 const platform::NativesProfile& profile);

}  // namespace vesko::mojang
