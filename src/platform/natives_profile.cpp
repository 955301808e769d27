/*
 * Builds the Windows or Linux natives profile from fixed values, chooses the host's at compile
 * time, and tests file names against a profile's suffix.
 */
#include "platform/natives_profile.hpp"

#include "core/ascii.hpp"

namespace vesko::platform {

NativesProfile windows_natives_profile() {
  return {std::string(kWindowsRuleOsName), "natives-windows", ".dll"};
}

NativesProfile linux_natives_profile() {
  return {std::string(kLinuxRuleOsName), "natives-linux", ".so"};
}

NativesProfile host_natives_profile() {
#ifdef _WIN32
  return windows_natives_profile();
#else
  return linux_natives_profile();
#endif
}

bool is_native_library_name(const NativesProfile& profile, std::string_view file_name) {
  const std::string& suffix = profile.library_suffix;
  // The name must be longer than the suffix, so ".dll" alone is rejected while "LWJGL.DLL"
  // matches.
  if (file_name.size() <= suffix.size()) return false;
  return ascii::equals_ignoring_case(file_name.substr(file_name.size() - suffix.size()), suffix);
}

}  // namespace vesko::platform
