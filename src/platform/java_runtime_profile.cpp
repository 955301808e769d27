/*
 * Builds the runtime download profile for Windows or Linux from fixed values, picks the host's at
 * compile time and, on Linux, turns the kernel's machine name into the vendor's architecture name.
 */
#include "platform/java_runtime_profile.hpp"

#include <sys/utsname.h>

#include <array>
#include <utility>

namespace vesko::platform {

JavaRuntimeProfile windows_java_runtime_profile() {
  return {"x64",     "jre",          "windows", "eclipse", RuntimeArchiveFormat::zip,
          "jre.zip", "bin/javaw.exe"};
}

JavaRuntimeProfile linux_java_runtime_profile(std::string_view machine) {
  return {vendor_architecture(machine), "jre",        "linux",   "eclipse",
          RuntimeArchiveFormat::tar_gz, "jre.tar.gz", "bin/java"};
}

JavaRuntimeProfile host_java_runtime_profile() {
#ifdef _WIN32
  return windows_java_runtime_profile();
#else
  utsname name{};
  // When uname fails, the profile falls back to the x86_64 machine, which maps to "x64".
  if (::uname(&name) != 0) return linux_java_runtime_profile("x86_64");
  return linux_java_runtime_profile(name.machine);
#endif
}

std::string vendor_architecture(std::string_view machine) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> names{{
      {"x86_64", "x64"},
      {"amd64", "x64"},
      {"i386", "x86"},
      {"i686", "x86"},
      {"aarch64", "aarch64"},
      {"arm64", "aarch64"},
      {"armv7l", "arm"},
      {"ppc64le", "ppc64le"},
  }};
  // An exact, case-sensitive match over the table; a name it lacks, such as "riscv64", is returned
  // unchanged.
  for (const auto& [uname_name, vendor_name] : names) {
    if (uname_name == machine) return std::string(vendor_name);
  }
  return std::string(machine);
}

}  // namespace vesko::platform
