// Which Java runtime the launcher downloads for this platform, and how that
// runtime is laid out: the vendor API's query values, the archive format and
// the Java executable inside the unpacked runtime. Pure data.
#pragma once

#include <string>
#include <string_view>

namespace vesko::platform {

enum class RuntimeArchiveFormat { zip, tar_gz };

struct JavaRuntimeProfile {
  // The vendor API's query values.
  std::string architecture;
  std::string image_type;
  std::string os;
  std::string vendor;
  RuntimeArchiveFormat archive_format;
  // The download's name inside the runtime folder while it is installed.
  std::string archive_file_name;
  // The Java executable, relative to the unpacked runtime folder.
  std::string java_executable;

  bool operator==(const JavaRuntimeProfile&) const = default;
};

// Windows x64: a zip with bin/javaw.exe.
JavaRuntimeProfile windows_java_runtime_profile();
// Linux on the given machine (uname's machine name): a tar.gz with bin/java.
JavaRuntimeProfile linux_java_runtime_profile(std::string_view machine);
// The profile of the machine the launcher runs on.
JavaRuntimeProfile host_java_runtime_profile();

// The vendor's name for a uname machine name ("x86_64" -> "x64"); names the
// vendor shares pass through unchanged.
std::string vendor_architecture(std::string_view machine);

}  // namespace vesko::platform
