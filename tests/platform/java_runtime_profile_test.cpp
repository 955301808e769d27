/*
 * Checks the Java runtime profile fields for Windows, and for Linux for each machine name, and
 * checks that the host profile reports Linux.
 */
#include "platform/java_runtime_profile.hpp"

#include <gtest/gtest.h>

namespace vesko::platform {
namespace {

TEST(JavaRuntimeProfile, WindowsIsTheX64JreZip) {
  EXPECT_EQ(windows_java_runtime_profile(),
            (JavaRuntimeProfile{"x64", "jre", "windows", "eclipse", RuntimeArchiveFormat::zip,
                                "jre.zip", "bin/javaw.exe"}));
}

TEST(JavaRuntimeProfile, LinuxNamesTheMachineTheVendorsWay) {
  struct Case {
    const char* machine;
    const char* architecture;
  } cases[] = {{"x86_64", "x64"}, {"aarch64", "aarch64"}, {"i686", "x86"},
               {"armv7l", "arm"}, {"s390x", "s390x"},     {"riscv64", "riscv64"}};
  for (const auto& c : cases) {
    EXPECT_EQ(linux_java_runtime_profile(c.machine),
              (JavaRuntimeProfile{c.architecture, "jre", "linux", "eclipse",
                                  RuntimeArchiveFormat::tar_gz, "jre.tar.gz", "bin/java"}))
        << c.machine;
  }
}

TEST(JavaRuntimeProfile, HostIsLinuxHere) {
  // This holds only when the tests are built and run on Linux.
  EXPECT_EQ(host_java_runtime_profile().os, "linux");
}

}  // namespace
}  // namespace vesko::platform
