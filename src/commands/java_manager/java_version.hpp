// Whether a Java executable is new enough for the game: it is run with
// "-version" and the major version is read from what it prints.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vesko::java_manager {

inline constexpr std::uint32_t MIN_JAVA_MAJOR = 17;
// A hung "java" must not block the setup for ever.
inline constexpr std::chrono::seconds kVersionProbeTimeLimit{15};
// What the probe keeps of each output stream: the version line comes first,
// and a wrong program that floods its output must not fill the memory.
inline constexpr std::size_t kVersionProbeOutputLimit = 64 * 1024;

// The major version from "-version" output: the text after the first
// `version "`, up to the next quote, before the first "."; an unsigned 32-bit
// number with an optional "+". nullopt when there is none or it does not parse.
std::optional<std::uint32_t> java_major_version(std::string_view output);

// Runs `java -version` (no input, both streams read, standard output first)
// and answers whether it reports MIN_JAVA_MAJOR or newer. Every problem, a
// run past `time_limit` included, answers false. The exit code is not looked at.
bool is_java_17_or_newer(const std::filesystem::path& java,
                         std::chrono::milliseconds time_limit = kVersionProbeTimeLimit);

}  // namespace vesko::java_manager
