/*
 * Checks the native-library profile values for Windows and Linux, and how is_native_library_name
 * matches a file name against a profile's suffix.
 */
#include "platform/natives_profile.hpp"

#include <gtest/gtest.h>

namespace vesko::platform {
namespace {

TEST(NativesProfile, WindowsAndLinuxValues) {
  EXPECT_EQ(windows_natives_profile(), (NativesProfile{"windows", "natives-windows", ".dll"}));
  EXPECT_EQ(linux_natives_profile(), (NativesProfile{"linux", "natives-linux", ".so"}));
  EXPECT_EQ(host_natives_profile(), linux_natives_profile());
}

// On Windows the suffix is matched without regard to case. A name that is only the suffix does not
// count, and the suffix must end the name, so liblwjgl.so.sha1 fails.
TEST(NativesProfile, LibraryNames) {
  struct Case {
    NativesProfile profile;
    const char* name;
    bool expected;
  } cases[] = {
      {windows_natives_profile(), "lwjgl.dll", true},
      {windows_natives_profile(), "LWJGL.DLL", true},
      {windows_natives_profile(), ".dll", false},
      {windows_natives_profile(), "liblwjgl.so", false},
      {linux_natives_profile(), "liblwjgl.so", true},
      {linux_natives_profile(), "liblwjgl.so.sha1", false},
      {linux_natives_profile(), "lwjgl.dll", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_native_library_name(c.profile, c.name), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vesko::platform
