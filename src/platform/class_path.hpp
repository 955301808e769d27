// How the Java launcher of this platform splits a class path: ";" on
// Windows, ":" elsewhere.
#pragma once

#include <string_view>

namespace vesko::platform {

inline constexpr std::string_view kWindowsClassPathSeparator = ";";

#ifdef _WIN32
inline constexpr std::string_view kClassPathSeparator = kWindowsClassPathSeparator;
#else
inline constexpr std::string_view kClassPathSeparator = ":";
#endif

}  // namespace vesko::platform
