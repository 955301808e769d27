// Which native libraries an instance installed here needs: the operating
// system name that library rules test, the classifier of the natives jars
// and the file ending of the native libraries inside them. Pure data.
#pragma once

#include <string>
#include <string_view>

namespace vesko::platform {

// The "os" "name" that library and argument rules are evaluated for.
inline constexpr std::string_view kWindowsRuleOsName = "windows";
inline constexpr std::string_view kLinuxRuleOsName = "linux";
#ifdef _WIN32
inline constexpr std::string_view kHostRuleOsName = kWindowsRuleOsName;
#else
inline constexpr std::string_view kHostRuleOsName = kLinuxRuleOsName;
#endif

struct NativesProfile {
  // The "os" "name" that a library rule names for this system.
  std::string os_name;
  // The classifier of this system's natives jars ("natives-windows").
  std::string classifier;
  // The ending of a native library file, lower case (".dll").
  std::string library_suffix;

  bool operator==(const NativesProfile&) const = default;
};

// Windows: "windows", "natives-windows", ".dll".
NativesProfile windows_natives_profile();
// Linux: "linux", "natives-linux", ".so".
NativesProfile linux_natives_profile();
// The profile of the machine the launcher runs on.
NativesProfile host_natives_profile();

// Whether `file_name` ends with the profile's library suffix, ASCII case ignored.
bool is_native_library_name(const NativesProfile& profile, std::string_view file_name);

}  // namespace vesko::platform
