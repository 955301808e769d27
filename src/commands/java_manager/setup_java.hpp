// Java provisioning (`setup_java`): a Java 17 or newer for the game, from
// VEKSO_JAVA_PATH, the search path, a runtime installed earlier under the
// launcher's data folder, or else downloaded from the runtime vendor,
// verified against the vendor's SHA-256, unpacked beside the runtime folder
// and renamed into it once whole. Each step is announced with a
// "java-progress" status.
//
// Owns the runtime folder (data dir / "runtimes" / "java-17") and its
// staging folder beside it ("java-17.staging"); reads the environment only
// through the injected Environment.
#pragma once

#include <chrono>
#include <string>

#include "commands/java_manager/java_version.hpp"
#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "net/client_settings.hpp"
#include "net/endpoints.hpp"
#include "platform/environment.hpp"
#include "platform/java_runtime_profile.hpp"

namespace vesko::java_manager {

inline constexpr const char* kJavaProgressEvent = "java-progress";
inline constexpr const char* kJavaPathVariable = "VEKSO_JAVA_PATH";

struct JavaSetup {
  const platform::Environment& env;
  // The vendor API's base address (scheme and host).
  std::string vendor_api_base;
  platform::JavaRuntimeProfile profile = platform::host_java_runtime_profile();
  net::ClientSettings client = net::java_vendor_client;
  std::chrono::milliseconds probe_time_limit = kVersionProbeTimeLimit;
};

// The Java executable to use, as text: VEKSO_JAVA_PATH's value exactly as
// set, or a path (invalid UTF-8 replaced by U+FFFD).
Result<std::string> provide_java(EventSink& events, const JavaSetup& setup);

// The command: provide_java's path as a JSON string.
Result<std::string> setup_java(EventSink& events, const platform::Environment& env,
                               const net::Endpoints& endpoints);

}  // namespace vesko::java_manager
