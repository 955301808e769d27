#include "commands/java_manager/java_version.hpp"

#include <charconv>

#include "platform/process.hpp"

namespace vesko::java_manager {

std::optional<std::uint32_t> java_major_version(std::string_view output) {
  // The output is searched as bytes: decoding it first would only turn
  // invalid sequences into U+FFFD, which can neither form nor break the ASCII
  // marks looked for here nor pass as a digit.
  constexpr std::string_view marker = "version \"";
  auto at = output.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view version = output.substr(at + marker.size());
  version = version.substr(0, version.find('"'));
  version = version.substr(0, version.find('.'));
  if (!version.empty() && version.front() == '+') version.remove_prefix(1);
  if (version.empty()) return std::nullopt;
  std::uint32_t major = 0;
  auto [end, ec] = std::from_chars(version.data(), version.data() + version.size(), major);
  if (ec != std::errc() || end != version.data() + version.size()) return std::nullopt;
  return major;
}

bool is_java_17_or_newer(const std::filesystem::path& java, std::chrono::milliseconds time_limit) {
  auto run = platform::run_captured(platform::ProcessSpec{java, {"-version"}, {}, {}}, time_limit,
                                    kVersionProbeOutputLimit);
  if (!run) return false;
  auto major = java_major_version(run->standard_output + run->standard_error);
  return major && *major >= MIN_JAVA_MAJOR;
}

}  // namespace vesko::java_manager
