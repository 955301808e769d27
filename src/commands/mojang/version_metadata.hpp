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

// What the version needs, for the system `profile` describes. Every value
// that becomes part of a path is checked here: the asset index id and each
// natives jar's file name must be plain names, a library path must stay
// inside the libraries folder.
Result<VersionDownloads> parse_version_downloads(formats::Value version_json,
                                                 std::string_view version_id,
                                                 const platform::NativesProfile& profile);

// Whether a library's "rules" admit it on the system named `os_name`.
bool rules_allow(const formats::Value& library, std::string_view os_name);

}  // namespace vesko::mojang
