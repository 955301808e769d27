#include "commands/java_manager/setup_java.hpp"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "commands/downloader/archive_extraction.hpp"
#include "commands/java_manager/java_vendor_api.hpp"
#include "commands/java_manager/runtime_tarball.hpp"
#include "core/digest.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "formats/event_payloads.hpp"
#include "formats/json_value.hpp"
#include "net/http_client.hpp"
#include "platform/file_write.hpp"
#include "platform/launcher_dirs.hpp"
#include "platform/program_search.hpp"

namespace vesko::java_manager {

namespace fs = std::filesystem;

namespace {

// The runtime package is read whole before its checksum is compared; a
// runtime is some hundred megabytes at most.
constexpr std::uint64_t kMaxRuntimePackage = std::uint64_t{1} << 30;

void status(EventSink& events, std::string text) {
  events.emit(kJavaProgressEvent, formats::write_java_progress({std::move(text)}));
}

std::string path_text(const fs::path& path) {
  return utf8::decode_lossy(path.native());
}

Status extract_runtime(const platform::JavaRuntimeProfile& profile, const fs::path& archive,
                       const fs::path& target) {
  if (profile.archive_format == platform::RuntimeArchiveFormat::tar_gz) {
    return extract_runtime_tarball(archive, target);
  }
  return downloader::extract_runtime_archive(archive, target);
}

// The folder a runtime is unpacked in before it is put in place, beside the
// runtime folder so that one rename moves it: it holds the downloaded archive,
// the unpacked runtime and, for a moment, the runtime being replaced. A run
// cut short leaves it behind; the next install starts by removing it.
fs::path staging_dir(const fs::path& runtime_dir) {
  fs::path staging = runtime_dir;
  staging += ".staging";
  return staging;
}

// Removes the staging folder when the install ends, however it ends.
class StagingCleanup {
 public:
  explicit StagingCleanup(fs::path dir) : dir_(std::move(dir)) {}
  StagingCleanup(const StagingCleanup&) = delete;
  StagingCleanup& operator=(const StagingCleanup&) = delete;
  ~StagingCleanup() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  fs::path dir_;
};

// Puts the unpacked runtime at `runtime_dir` by a rename. Whatever stood
// there (a runtime that failed its check) is first moved to `set_aside`, and
// moved back when the new one cannot take its place.
Status put_in_place(const fs::path& unpacked, const fs::path& runtime_dir,
                    const fs::path& set_aside) {
  std::error_code ec;
  const bool replacing = fs::exists(fs::symlink_status(runtime_dir, ec));
  if (replacing) {
    fs::rename(runtime_dir, set_aside, ec);
    if (ec) return fail(os_error_text(ec));
  }
  fs::rename(unpacked, runtime_dir, ec);
  if (ec) {
    std::error_code ignored;
    if (replacing) fs::rename(set_aside, runtime_dir, ignored);
    return fail(os_error_text(ec));
  }
  return {};
}

// Steps 5 to 10: query, download, verify, store, unpack, check. The runtime
// is unpacked in the staging folder and reaches the runtime folder only
// whole: a run cut short or a full disk never leaves part of one there, and
// a runtime it replaces stays until the new one is complete.
Result<std::string> install_runtime(EventSink& events, const JavaSetup& setup,
                                    const fs::path& runtime_dir) {
  status(events, "Querying Adoptium API...");
  auto client = net::HttpClient::build(setup.client);
  if (!client) return fail("Network error: " + client.error());
  auto package = query_java_runtime(*client, setup.vendor_api_base, setup.profile);
  if (!package) return std::move(package).take_error();

  status(events, "Downloading Java 17 JRE...");
  auto download_client = net::HttpClient::build(setup.client);
  if (!download_client) return std::move(download_client).take_error();
  net::Request download = net::Request::get(package->link);
  download.max_body = kMaxRuntimePackage;
  auto response = download_client->send(download);
  if (!response) return std::move(response).take_error();
  if (!response->body) return std::move(response->body).take_error();
  const std::string& body = *response->body;

  Digest sha256(Digest::Kind::sha256);
  sha256.update(body);
  if (std::string got = sha256.hex(); got != package->checksum) {
    return fail("Java runtime checksum mismatch: expected " + package->checksum + ", got " + got);
  }

  const fs::path staging = staging_dir(runtime_dir);
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) return fail(os_error_text(ec));
  StagingCleanup cleanup(staging);
  fs::create_directories(staging, ec);
  if (ec) return fail(os_error_text(ec));
  const fs::path archive = staging / setup.profile.archive_file_name;
  if (auto written = platform::write_whole_file(archive, body); !written) {
    return std::move(written).take_error();
  }

  status(events, "Extracting Java...");
  const fs::path unpacked = staging / "runtime";
  if (auto extracted = extract_runtime(setup.profile, archive, unpacked); !extracted) {
    return std::move(extracted).take_error();
  }
  if (!fs::exists(unpacked / setup.profile.java_executable, ec)) {
    return fail("Java extraction failed.");
  }
  if (auto placed = put_in_place(unpacked, runtime_dir, staging / "replaced"); !placed) {
    return std::move(placed).take_error();
  }
  status(events, "Local Java ready.");
  return path_text(runtime_dir / setup.profile.java_executable);
}

}  // namespace

Result<std::string> provide_java(EventSink& events, const JavaSetup& setup) {
  // 1. The override, used exactly as set.
  if (auto value = setup.env.get(kJavaPathVariable);
      value && utf8::decode_lossy(*value) == *value) {
    std::error_code ec;
    if (fs::exists(fs::path(*value), ec) && is_java_17_or_newer(*value, setup.probe_time_limit)) {
      status(events, "Using Devad Java: " + *value);
      return *value;
    }
    status(events, "VEKSO_JAVA_PATH is missing or older than Java 17.");
  }

  // 2. The search path.
  if (auto found = platform::find_program_in_path("java", setup.env)) {
    if (is_java_17_or_newer(*found, setup.probe_time_limit)) {
      status(events, "Found system Java 17+: " + path_text(*found));
      return path_text(*found);
    }
    status(events, "System Java is older than 17. Using local JRE.");
  }

  // 3-4. A runtime installed earlier, checked as the candidates above are:
  // one that does not start or is too old (damaged since, or left by a run
  // that unpacked in place and was cut short) is installed again.
  status(events, "Java 17 not found. Downloading local JRE...");
  auto runtime_dir = platform::java_runtime_dir(setup.env);
  if (!runtime_dir) return std::move(runtime_dir).take_error();
  const fs::path installed = *runtime_dir / setup.profile.java_executable;
  std::error_code ec;
  if (fs::exists(installed, ec) && is_java_17_or_newer(installed, setup.probe_time_limit)) {
    return path_text(installed);
  }
  return install_runtime(events, setup, *runtime_dir);
}

Result<std::string> setup_java(EventSink& events, const platform::Environment& env,
                               const net::Endpoints& endpoints) {
  auto java = provide_java(events, JavaSetup{env, endpoints.java_vendor_api_base});
  if (!java) return java;
  return formats::write_compact(formats::Value(*java));
}

}  // namespace vesko::java_manager
