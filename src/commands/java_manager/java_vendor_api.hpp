// The Java runtime vendor's assets API: where the latest Java 17 runtime
// for a platform profile is, and its SHA-256 checksum.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "net/http_client.hpp"
#include "platform/java_runtime_profile.hpp"

namespace vesko::java_manager {

inline constexpr std::string_view kLatestJava17Path = "/v3/assets/latest/17/hotspot";

struct RuntimePackage {
  std::string link;
  // SHA-256 of the package, lower-case hexadecimal as the vendor writes it.
  std::string checksum;
};

// base + kLatestJava17Path + "?architecture=…&image_type=…&os=…&vendor=…".
std::string latest_java17_url(std::string_view api_base,
                              const platform::JavaRuntimeProfile& profile);

// Asks the API and reads element 0's binary.package: its "link" (an http or
// https address) and its "checksum". Fails with the texts of the setup.
Result<RuntimePackage> query_java_runtime(const net::HttpClient& client, std::string_view api_base,
                                          const platform::JavaRuntimeProfile& profile);

}  // namespace vesko::java_manager
